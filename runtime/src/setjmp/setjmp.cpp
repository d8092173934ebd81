// setjmp and longjmp. The saved context, 11 words:
//   0 ebx  1 ecx  2 edx  3 esi  4 edi  5 ebp  6 return address
//   7 stack pointer after the return  8 es  9 fs  10 gs
// longjmp loads a saved segment register only when its selector is still
// valid (lar), else 0.
#include <setjmp.h>

asm(R"(
  .text
  .globl _setjmp
  .def _setjmp; .scl 2; .type 32; .endef
  .p2align 4
_setjmp:
  movl 4(%esp), %eax
  movl %ebx, 0(%eax)
  movl %ecx, 4(%eax)
  movl %edx, 8(%eax)
  movl %esi, 12(%eax)
  movl %edi, 16(%eax)
  movl %ebp, 20(%eax)
  movl (%esp), %ecx
  movl %ecx, 24(%eax)
  leal 4(%esp), %ecx
  movl %ecx, 28(%eax)
  xorl %ecx, %ecx
  movw %es, %cx
  movl %ecx, 32(%eax)
  movw %fs, %cx
  movl %ecx, 36(%eax)
  movw %gs, %cx
  movl %ecx, 40(%eax)
  movl 4(%eax), %ecx
  xorl %eax, %eax
  ret

  .globl _longjmp
  .def _longjmp; .scl 2; .type 32; .endef
  .p2align 4
_longjmp:
  movl 4(%esp), %ecx
  movl 8(%esp), %eax
  testl %eax, %eax
  jnz 1f
  incl %eax
1:
  movl 32(%ecx), %edx
  larl %edx, %ebx
  jz 2f
  xorl %edx, %edx
2:
  movw %dx, %es
  movl 36(%ecx), %edx
  larl %edx, %ebx
  jz 3f
  xorl %edx, %edx
3:
  movw %dx, %fs
  movl 40(%ecx), %edx
  larl %edx, %ebx
  jz 4f
  xorl %edx, %edx
4:
  movw %dx, %gs
  movl 0(%ecx), %ebx
  movl 12(%ecx), %esi
  movl 16(%ecx), %edi
  movl 20(%ecx), %ebp
  movl 28(%ecx), %esp
  pushl 24(%ecx)
  movl 8(%ecx), %edx
  movl 4(%ecx), %ecx
  ret
)");
