// Fine: the ground includes only itself and the standard library.
#include <string>

#include "platform/files/file_types.h"
