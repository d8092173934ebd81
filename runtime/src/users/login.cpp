// The login name and the ids of the login user.
#include <pwd.h>
#include <unistd.h>
#include <zeb/win32.h>

namespace {
char login[16];
bool known;                 // the login user was looked up
uid_t uid;
gid_t gid;

void lookup() {
  if (known) return;
  known = true;
  const char *n = getlogin();
  struct passwd *p = n ? getpwnam(n) : 0;
  if (p) {
    uid = p->pw_uid;
    gid = p->pw_gid;
  }
  endpwent();
}
}  // namespace

extern "C" char *getlogin(void) {
  DWORD n = sizeof login;
  if (!GetUserNameA(login, &n)) return 0;
  return login;
}

extern "C" uid_t getuid(void) { lookup(); return uid; }
extern "C" uid_t geteuid(void) { lookup(); return uid; }
extern "C" gid_t getgid(void) { lookup(); return gid; }
extern "C" gid_t getegid(void) { lookup(); return gid; }
