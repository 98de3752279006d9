// The cartridge header's place in an image file, and the test that tells
// a plain image, an image behind a copier header and anything else apart
// from a file's size and first bytes.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace zobrix {

enum class RomKind : std::uint8_t {
  NotRom = 0,
  Plain = 1,
  WithCopierHeader = 2,
};

// The bytes a copier header adds in front of every header offset.
constexpr std::uint32_t CopierHeaderSize = 512;
constexpr std::uint32_t HeaderShift(RomKind kind) {
  return kind == RomKind::WithCopierHeader ? CopierHeaderSize : 0;
}

// ROM offsets of the cartridge header fields; the file offset is the ROM
// offset plus HeaderShift.
namespace rom_offset {
constexpr std::uint32_t Logo = 0x0104;
constexpr std::uint32_t Title = 0x0134;
constexpr std::uint32_t ColorFlag = 0x0143;  // the title's last byte on older cartridges
constexpr std::uint32_t NewLicensee = 0x0144;
constexpr std::uint32_t CartridgeType = 0x0147;
constexpr std::uint32_t RomSize = 0x0148;
constexpr std::uint32_t SramSize = 0x0149;
constexpr std::uint32_t Destination = 0x014A;
constexpr std::uint32_t OldLicensee = 0x014B;
constexpr std::uint32_t Version = 0x014C;
constexpr std::uint32_t HeaderChecksum = 0x014D;
constexpr std::uint32_t GlobalChecksum = 0x014E;  // high byte; low byte at 0x014F
// The first byte behind the cartridge header.
constexpr std::uint32_t HeaderEnd = 0x0150;
}  // namespace rom_offset

constexpr std::uint32_t TitleLength = 16;
// Every Game Boy Color cartridge marks itself at 0143h: 80h (runs on the
// older consoles too) or C0h (Color only). Its title is then the 15 bytes
// before the flag; a title written over the flag turns the game into one
// for the older consoles.
constexpr std::uint32_t ColorTitleLength = 15;
constexpr bool IsColorFlag(std::uint8_t byte) {
  return byte == 0x80 || byte == 0xC0;
}
constexpr std::uint32_t MinimumRomFileSize = 820;  // end of the logo behind a copier header

// The logo bitmap of the cartridge header standard.
inline constexpr std::array<std::uint8_t, 48> NintendoLogo = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};

// The listing file's own name; never classified as a ROM image.
constexpr const char* ListingFileName = "ZOBLIST.DOC";

// The first bytes of a file that hold both places of the logo and the
// header fields behind either of them.
constexpr std::uint32_t ClassifiedHeadSize = 0x0350;

// Whether a file of this size may hold an image. A file beyond the 32-bit
// sizes of the file services (a disk image, say) is none: a cartridge image
// is at most a few MiB.
constexpr bool HasImageSize(std::uint64_t size) {
  return size >= MinimumRomFileSize && size <= std::numeric_limits<std::uint32_t>::max();
}

// Classifies a file of the given size from its first bytes: head holds the
// first ClassifiedHeadSize bytes, fewer only where the file ends (it may be
// empty when the size alone rules an image out).
RomKind ClassifyImage(std::uint64_t size, std::span<const std::uint8_t> head);

// Whether a file name (no directory) is the listing file's, in any case.
bool IsListingFileName(std::string_view name);

}  // namespace zobrix
