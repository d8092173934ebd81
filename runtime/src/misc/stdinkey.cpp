// The key source of getpass. quavw links its console window's reader here;
// a console program has no such window and gets 0.
#include <unistd.h>
#include <zeb/slots.h>

extern "C" int read_stdin_key(void) { return 0; }
