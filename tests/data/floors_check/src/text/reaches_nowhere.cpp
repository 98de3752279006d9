// A header of no floor's folder.
#include "sha1.h"
