// Removing a test's folder with everything below it, as a hostile test
// may have left it: read-only folders and files, links to files far
// outside it (/dev/null among them), folders mounted over. Each host
// removes in its own folder (posix/, windows/).
#pragma once

#include <string>

namespace zobrix {

// Removes path (UTF-8) and everything below it. A link is removed as a
// link and never followed; only real folders are made writable and
// entered; on POSIX a folder another file system is mounted on is left
// standing, with what it holds.
void RemoveTree(const std::string& path);

}  // namespace zobrix
