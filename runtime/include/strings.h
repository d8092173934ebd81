#ifndef _ZEB_STRINGS_H
#define _ZEB_STRINGS_H
#include <string.h>
#endif
