// The bound-program reader of the run-time prototype.
#ifndef OXLRUN_LOAD_H
#define OXLRUN_LOAD_H
#include <oxl/engine.h>

// Decodes the program bound to this executable into the engine (the
// literals, functions, main tree and program flags) and builds ARGV from
// the arguments. Ends the program with a report when there is none or it is
// damaged.
void load_program(int argc, char **argv);

#endif
