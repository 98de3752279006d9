// The model reaching up into a command.
#include "rewrite/work_file.h"
