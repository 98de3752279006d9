// Fine: the ground names a host's header under that host's #if, as its floor
// allows for this file alone.
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif
