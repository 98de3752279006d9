// A command that reaches the POSIX host past the interfaces.
#include "platform/posix/sys_calls.h"
