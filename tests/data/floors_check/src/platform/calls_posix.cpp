// The ground calling the POSIX host's system itself.
#include <unistd.h>
