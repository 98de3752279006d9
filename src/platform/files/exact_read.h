// Reads of bytes a run counts on, and the error when a file no longer has
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file.h"

namespace zobrix {

// A run measures a file before it counts on its bytes: a file that ends
// before them has changed during the run, a disk read error on path.
[[noreturn]] void ReportFileChanged(const std::string& path);

// Exactly count bytes from the file's position; fewer: ReportFileChanged.
std::vector<std::uint8_t> ReadExactly(File& file, std::uint32_t count);
// The same for bytes a file may never have held: one that was already too
// short when it was opened is a disk read error for short_file_reason; one
// that held them then has changed during the run.
std::vector<std::uint8_t> ReadExactly(File& file, std::uint32_t count,
                                      const char* short_file_reason);

}  // namespace zobrix
