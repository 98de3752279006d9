// The remove command (r): takes the 512-byte copier header off an image
// whose file size says it has one.
#pragma once

#include <array>
#include <cstdint>

#include "shell/session.h"

namespace zobrix {

// The file sizes that count as an image behind a copier header: 32, 64,
// 128, 256 and 512 KB, each plus 512 bytes.
inline constexpr std::array<std::uint32_t, 5> HeaderedFileSizes = {33280, 66048, 131584, 262656,
                                                                   524800};

bool IsHeaderedFileSize(std::uint32_t size);

// Rewrites the file named by argument 2 without its first 512 bytes;
// refuses every other size. A third argument is ignored.
void RemoveCopierHeader(Session& session);

}  // namespace zobrix
