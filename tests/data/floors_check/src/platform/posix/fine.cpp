// Fine: the POSIX host includes its own system headers and the ground.
#include <fcntl.h>
#include <unistd.h>

#include "platform/files/file_types.h"
#include "platform/posix/sys_calls.h"
