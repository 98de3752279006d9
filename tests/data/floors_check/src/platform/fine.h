// Fine: the ground includes only itself and the standard library.
#include <string>

#include "platform/file_types.h"
