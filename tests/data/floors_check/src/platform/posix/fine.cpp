// Fine: the POSIX host includes its own system headers and the ground.
#include <fcntl.h>
#include <unistd.h>

#include "platform/file_types.h"
#include "platform/posix/sys_calls.h"
