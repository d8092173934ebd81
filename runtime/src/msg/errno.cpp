// errno: the last error of a call, a Win32 error code or a negative POSIX
// error that Win32 lacks.
#include <errno.h>

extern "C" {
int errno;
}
