// A command that reaches the other command floor.
#include "report/listing.h"
