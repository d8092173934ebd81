// Private record of a directory stream.
#ifndef ZEB_DIR_INT_H
#define ZEB_DIR_INT_H
#include <dirent.h>
#include <zeb/win32.h>

struct m_dir {
  HANDLE h;                 // search handle, INVALID_HANDLE_VALUE before the first read
  WIN32_FIND_DATAA fd;      // the last entry found
  long count;               // entries read so far
  struct dirent ent;        // the last name returned
  char path[264];           // the directory ending in '\' (or a bare "X:"), room for "*.*"
  int len;
  int fsflags;              // the volume's name flags, -1 until first needed
  bool done;                // the search has ended
};
#endif
