// What a rewrite keeps of a file's protection, on every host: the exact
// permission bits on POSIX, the file's attribute byte on Windows.
#pragma once

#include <cstdint>
#include <string>

namespace zobrix::testing {

// POSIX: the permission bits; Windows: the read-only, hidden, system and
// archive attributes.
std::uint32_t FileProtection(const std::string& path);
// Gives a file the protection of a POSIX mode: the mode itself on POSIX;
// on Windows the read-only attribute when the mode lets nobody write, else
// none.
void SetFileProtection(const std::string& path, std::uint32_t posix_mode);
// The protection a file given that mode has (see SetFileProtection), for
// a file with no attribute beside read-only and archive.
std::uint32_t ProtectionOfMode(std::uint32_t posix_mode);

}  // namespace zobrix::testing
