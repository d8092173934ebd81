// getpid: the system's process id.
#include <unistd.h>
#include <zeb/win32.h>

extern "C" pid_t getpid(void) { return (pid_t)GetCurrentProcessId(); }
