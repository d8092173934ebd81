// Visual text input and the small editing keys.
#include <ctype.h>
#include <string.h>
#include "core.h"

int input_mode;
