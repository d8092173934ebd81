// The program's entry point and the start trampoline.

extern "C" {
__attribute__((noreturn)) void _main(void);

__attribute__((noreturn)) void m_start(void) { _main(); }

// The stack the system hands over is only 4-byte aligned.
__attribute__((noreturn, force_align_arg_pointer)) void m_entry(void) { m_start(); }
}
