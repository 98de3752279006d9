// A source in a folder that no floor lists.
#include <string>
