// The images the checksum repair command's tests work on.
#pragma once

#include <cstdint>
#include <string>

#include "rom_builder.h"
#include "support/test_images.h"

namespace zobrix::testing {

// An image whose stored global checksum is wrong.
inline std::string WrongImage(std::uint32_t size = 32768) {
  std::string image = PlainRom(size, 5);
  const std::uint16_t right = tools::ComputeGlobalChecksum(image);
  const std::uint16_t wrong = static_cast<std::uint16_t>(right ^ 0x5AA5);
  image[0x14E] = static_cast<char>(wrong >> 8);
  image[0x14F] = static_cast<char>(wrong & 0xFF);
  return image;
}

}  // namespace zobrix::testing
