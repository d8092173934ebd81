// Shared by the descriptor calls.
#ifndef ZEB_FD_H
#define ZEB_FD_H
// The handle in slot fd (INVALID_HANDLE_VALUE included), or NULL with errno 6
// when fd is negative, beyond the table or free.
void *fd_handle(int fd);
#endif
