#ifndef _ZEB_DIRENT_H
#define _ZEB_DIRENT_H

#ifdef __cplusplus
extern "C" {
#endif

struct dirent {
  char d_name[260];
};

/* Directory stream; its record is the library's own. */
typedef struct m_dir DIR;
struct stat;

DIR *opendir(const char *path);
struct dirent *readdir(DIR *d);
int closedir(DIR *d);
long telldir(DIR *d);
void seekdir(DIR *d, long pos);

#ifdef __cplusplus
}
#endif
#endif
