// A screen that calls the host itself.
#include <unistd.h>
