// The add command (a): puts a 512-byte copier header in front of a plain
// image.
#pragma once

#include <array>
#include <cstdint>

#include "shell/session.h"

namespace zobrix {

// The header as the program writes it: the size byte, then 511 zero bytes.
using CopierHeader = std::array<std::uint8_t, 512>;

// The image size in 8 KB units as the copier records it: 4 below 64 KB,
// the standard size at or below S otherwise, 0 from 1 MB on.
std::uint8_t SizeIn8KBlocks(std::uint32_t image_size);
CopierHeader BuildCopierHeader(std::uint32_t image_size);

// Rewrites the plain image named by argument 2 with a copier header in
// front; refuses every other file. A third argument is ignored.
void AddCopierHeader(Session& session);

}  // namespace zobrix
