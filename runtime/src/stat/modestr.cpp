/*
 * Formats a mode as a ten-character listing string in one static buffer, so each call overwrites
 * the previous result.
 */
#include <sys/stat.h>
#include <zeb/stat.h>

extern "C" char *m_modestr(int mode) {
  static char s[11];
  switch (mode & S_IFMT) {
  case S_IFDIR: s[0] = 'd'; break;
  case S_IFBLK: s[0] = 'b'; break;
  case S_IFCHR: s[0] = 'c'; break;
  case S_IFIFO: s[0] = 'p'; break;
  case S_IFREG: s[0] = '-'; break;
  default: s[0] = 'x'; break;
  }
  s[1] = (mode & 0400) ? 'r' : '-';
  s[2] = (mode & 0200) ? 'w' : '-';
  // Attribute letters take the place of x: a regular file with 0777 and S_IHIDDEN gives
  // "-rwhrwxrwx".
  s[3] = (mode & S_IHIDDEN) ? 'h' : (mode & 0100) ? 'x' : '-';
  s[4] = (mode & 0040) ? 'r' : '-';
  s[5] = (mode & 0020) ? 'w' : '-';
  s[6] = (mode & S_ISYSTEM) ? 's' : (mode & 0010) ? 'x' : '-';
  s[7] = (mode & 0004) ? 'r' : '-';
  s[8] = (mode & 0002) ? 'w' : '-';
  s[9] = (mode & S_IARCHIVE) ? 'a' : (mode & 0001) ? 'x' : '-';
  s[10] = 0;
  return s;
}
