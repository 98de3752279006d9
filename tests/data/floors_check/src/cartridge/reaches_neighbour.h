// The model reaching its neighbour, the screens, from a header that only
// the floors above compile.
#pragma once

#include "shell/screen.h"
