// Removing a test's folder with everything below it, as a hostile test
// may have left it: read-only folders, links to files far outside it
// (/dev/null among them), folders mounted over.
#pragma once

#include <string>

namespace zobrix {

// Removes path and everything below it. A link is removed as a link and
// never followed; only real folders on path's own file system are made
// writable and entered; a folder another file system is mounted on is
// left standing, with what it holds.
void RemoveTree(const std::string& path);

}  // namespace zobrix
