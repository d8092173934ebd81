// Shared by the users tests: the files under a root directory, and a user
// record checked field by field.
#ifndef ZEB_TEST_USERS_RECORDS_H
#define ZEB_TEST_USERS_RECORDS_H
#include <check.h>
#include <misc/testenv.h>
#include <pwd.h>
#include <string.h>
#include <zeb/win32.h>

namespace records {
// Makes NAME\etc in the test's directory with passwd and group holding the
// texts, and sets ROOTDIR to NAME. The files' paths go to passwd and group
// (MAX_PATH each).
inline void etcfiles(const char *name, const char *pwtext, const char *grtext, char *passwd, char *group) {
  char root[MAX_PATH], etc[MAX_PATH];
  strcpy(root, testenv::here(name));
  strcpy(etc, root);
  strcat(etc, "\\etc");
  strcpy(passwd, etc);
  strcat(passwd, "\\passwd");
  strcpy(group, etc);
  strcat(group, "\\group");
  CreateDirectoryA(root, 0);
  CreateDirectoryA(etc, 0);
  CHECK_EQ_INT(testenv::writefile(passwd, pwtext), 0);
  CHECK_EQ_INT(testenv::writefile(group, grtext), 0);
  testenv::set("ROOTDIR", root);
}

// The fields of struct passwd, in its order.
struct user {
  const char *name, *passwd;
  int uid, gid;
  const char *age, *comment, *gecos, *dir, *shell;
};

// p is the user w; a failure is followed by the user's name.
inline void same(const struct passwd *p, const user &w) {
  int before = check::failures;
  CHECK(p != 0);
  if (p) {
    CHECK_EQ_STR(p->pw_name, w.name);
    CHECK_EQ_STR(p->pw_passwd, w.passwd);
    CHECK_EQ_INT(p->pw_uid, w.uid);
    CHECK_EQ_INT(p->pw_gid, w.gid);
    CHECK_EQ_STR(p->pw_age, w.age);
    CHECK_EQ_STR(p->pw_comment, w.comment);
    CHECK_EQ_STR(p->pw_gecos, w.gecos);
    CHECK_EQ_STR(p->pw_dir, w.dir);
    CHECK_EQ_STR(p->pw_shell, w.shell);
  }
  if (check::failures != before) {
    check::out("    for user ");
    check::out(w.name);
    check::out("\n");
  }
}
}  // namespace records
#endif
