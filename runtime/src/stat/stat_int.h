// Private declarations of the file-status area.
#ifndef ZEB_STAT_INT_H
#define ZEB_STAT_INT_H
#include <sys/stat.h>
#include <zeb/stat.h>

extern "C" {
struct _BY_HANDLE_FILE_INFORMATION;
int m_fillstat(const struct _BY_HANDLE_FILE_INFORMATION *info, const char *path, void *h, struct stat *st);
// The record that m_fillstat takes, from a directory search's data: volume
// serial 3 (a searched file), one link.
struct _WIN32_FIND_DATAA;
void m_findinfo(const struct _WIN32_FIND_DATAA *fd, struct _BY_HANDLE_FILE_INFORMATION *info);
// Owner and group of a file as SID-table indexes (0 when unknown).
void m_fileowner(const char *path, void *h, unsigned short *uid, unsigned short *gid);
}
#endif
