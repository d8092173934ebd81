// The process-wide SID table behind uids and gids under NT security, and
// the account helpers shared by the user, group and file-owner code.
#ifndef ZEB_USERS_H
#define ZEB_USERS_H
#include <zeb/win32.h>

extern "C" {

struct m_sident {
  SID *sid;        // heap copy
  int type;        // SID_NAME_USE
  char *user;
  char *server;    // NULL: the local system
  char *domain;
};

// Entry 0 is the null SID "<unavail>": owner and group of files whose
// security can't be read. m_sidinit makes it (and loads NETAPI32) once.
extern struct m_sident *m_sidtab;
extern int m_sidcount;
void m_sidinit(void);

int SidTable_Add(const SID *sid, int type, const char *server, const char *domain, const char *user);
int m_sidbysid(const SID *sid);
int m_sidbyname(const char *account);
// Index of the SID, or of the user (case-blind) in the domain; -1 if absent.
int m_sidfind(const SID *sid);
int m_sidfindname(const char *user, const char *domain);
// Parts of entry i; NULL for an index outside the table.
const SID *m_sidsid(int i);
const char *m_siduser(int i);
const char *m_siddomain(int i);
// Text form "S-1-..." of a SID; 0, or -1 (errno 122) when len is too small.
int m_sidtext(const SID *sid, char *buf, unsigned len);

// "domain\user" of entry i, the domain left out when empty, BUILTIN or
// NT AUTHORITY; cut to fit len. m_plusname turns blanks into '+'.
char *m_acctname(int i, char *buf, unsigned len);
char *m_plusname(char *name);
// Index of an account named "user" or "domain\user" ('+' standing for a
// blank), added to the table when new; -1 when unknown.
int m_acctindex(const char *name);
// Home directory of a user from the network account database.
const char *m_homedir(const char *user);

// NetUserGetInfo from NETAPI32, loaded at run time; NULL when missing.
typedef DWORD (WINAPI *m_netusergetinfo_t)(LPCWSTR, LPCWSTR, DWORD, BYTE **);
typedef DWORD (WINAPI *m_netapibufferfree_t)(LPVOID);
extern m_netusergetinfo_t m_netusergetinfo;
extern m_netapibufferfree_t m_netapibufferfree;
}
#endif
