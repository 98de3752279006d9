// The POSIX host calling Windows.
#include <windows.h>
