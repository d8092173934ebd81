#ifndef _ZEB_SETJMP_H
#define _ZEB_SETJMP_H
/* Saved context: general registers, frame and stack pointers, return address
   and segment registers (44 bytes). */
typedef int jmp_buf[11];
#ifdef __cplusplus
extern "C" {
#endif
int setjmp(jmp_buf env) __attribute__((returns_twice));
__attribute__((noreturn)) void longjmp(jmp_buf env, int val);
#ifdef __cplusplus
}
#endif
#endif
