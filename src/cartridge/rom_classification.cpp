#include "cartridge/rom_classification.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "text/text_helpers.h"

namespace zobrix {

namespace {

// True when the 48 bytes at the offset of the head equal the logo; bytes
// beyond a short head never match.
bool HasLogoAt(std::span<const std::uint8_t> head, std::uint32_t offset) {
  if (head.size() < offset + NintendoLogo.size()) return false;
  return std::equal(NintendoLogo.begin(), NintendoLogo.end(), head.begin() + offset);
}

}  // namespace

RomKind ClassifyImage(std::uint64_t size, std::span<const std::uint8_t> head) {
  if (!HasImageSize(size)) return RomKind::NotRom;
  if (HasLogoAt(head, rom_offset::Logo)) return RomKind::Plain;
  if (HasLogoAt(head, rom_offset::Logo + CopierHeaderSize)) return RomKind::WithCopierHeader;
  return RomKind::NotRom;
}

bool IsListingFileName(std::string_view name) {
  return UpperCase(std::string(name)) == ListingFileName;
}

}  // namespace zobrix
