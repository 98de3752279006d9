// The small file contents the tests are made of: ROM images, bytes that are
// no image, and big-endian numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "rom_builder.h"

namespace zobrix::testing {

// A plain image with this title, size and old licensee code; the other
// header fields as the ROM builder sets them.
inline std::string TitledRom(std::string title, std::uint32_t size = 32768,
                             std::uint8_t old_licensee = 0x01) {
  tools::RomRecipe recipe;
  recipe.size = size;
  recipe.title = std::move(title);
  recipe.old_licensee = old_licensee;
  return tools::BuildRom(recipe);
}

// A plain image of this size whose body is the pattern of the seed.
inline std::string PlainRom(std::uint32_t size, std::uint32_t seed = 1) {
  tools::RomRecipe recipe;
  recipe.size = size;
  recipe.fill_seed = seed;
  return tools::BuildRom(recipe);
}

// Bytes 0..n-1 of a deterministic pattern that is no ROM image (it has no
// logo); the remove command takes any file of a headered size.
inline std::string PatternBytes(std::size_t n, unsigned seed = 7) {
  std::string bytes(n, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The value as width bytes, most significant first.
inline std::string BigEndianBytes(std::uint32_t value, int width) {
  std::string bytes;
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

}  // namespace zobrix::testing
