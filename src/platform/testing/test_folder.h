// A test's own folder below the host's temporary folder.
#pragma once

#include <string>
#include <string_view>

namespace zobrix {

// Makes a fresh folder, readable by its owner alone where the host has
// owners, below the temporary folder (TMPDIR on POSIX, the user's
// temporary folder on Windows), named prefix plus a unique ending; returns
// its path in UTF-8. Throws std::runtime_error when it cannot.
std::string MakeTestFolder(std::string_view prefix);

}  // namespace zobrix
