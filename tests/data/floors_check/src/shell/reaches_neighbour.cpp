// The screens reaching their neighbour, the ROM image model.
#include "cartridge/checksums.h"
