// Fine: the Windows host includes its own system headers and the ground.
#include <windows.h>

#include "platform/files/file_types.h"
#include "platform/windows/wide_text.h"
