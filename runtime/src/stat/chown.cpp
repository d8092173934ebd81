// chown: owners come from the system's security and cannot be set here.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

// Owners can't be changed; succeeds only when nothing would change.
extern "C" int chown(const char *path, uid_t uid, gid_t gid) {
  struct stat st;
  if (stat(path, &st) < 0) return -1;
  if ((unsigned short)st.st_uid == (unsigned short)uid &&
      (unsigned short)st.st_gid == (unsigned short)gid)
    return 0;
  errno = EACCES;
  return -1;
}
