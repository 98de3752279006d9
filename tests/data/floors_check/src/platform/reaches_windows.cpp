// The ground reaching into the Windows host.
#include "platform/windows/wide_text.h"
