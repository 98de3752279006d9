#include "cartridge/rom_classification.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "text/text_helpers.h"

namespace zobrix {

const std::array<std::uint8_t, 48> NintendoLogo = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};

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
