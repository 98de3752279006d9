// The logo bitmap and the test that classifies a file as a ROM image.
#include "cartridge/rom_classification.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/dos_pattern.h"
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

// Reads the file's first bytes; fewer only where the file ends.
std::uint32_t ReadHead(File& file, std::array<std::uint8_t, ClassifiedHeadSize>& head) {
  file.Seek(0);
  return file.Read(head.data(), ClassifiedHeadSize);
}

// The classification of an open file from its size and first bytes; head
// gets the bytes read (none for a file that is too short or too large).
RomKind ClassifyHead(File& file, std::array<std::uint8_t, ClassifiedHeadSize>& bytes,
                     std::span<const std::uint8_t>& head) {
  // A file beyond the 32-bit sizes of the file services (a disk image, say)
  // is no cartridge image, which is at most a few MiB: it is passed over
  // like any other file that is none, not a read error.
  const FileStamp& stamp = file.StampAtOpen();
  if (stamp.known() && stamp.size > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    return RomKind::NotRom;
  }
  if (file.SizeAtOpen() < MinimumRomFileSize) return RomKind::NotRom;
  head = std::span<const std::uint8_t>(bytes.data(), ReadHead(file, bytes));
  if (HasLogoAt(head, rom_offset::Logo)) return RomKind::Plain;
  if (HasLogoAt(head, rom_offset::Logo + CopierHeaderSize)) return RomKind::WithCopierHeader;
  return RomKind::NotRom;
}

// The file's own name as its directory holds it: on the host only '/'
// separates, so "x\\ZOBLIST.DOC" is a name of its own; a DOS path splits
// at a backslash too.
std::string_view OwnFileName(std::string_view path) {
  const bool dos = IsDosPath(path);
  const std::size_t split = dos ? path.find_last_of("\\/") : path.rfind('/');
  if (split != std::string_view::npos) return path.substr(split + 1);
  return dos ? path.substr(2) : path;
}

}  // namespace

RomKind ClassifyRom(Machine& machine, const std::string& path) {
  return ClassifyRom(machine, path, {});
}

// The listing file that this program writes is never taken for an image,
// whatever it holds. The file's own name is the last part of its path, so
// no directory search is needed (and a name holding '*' or '?' is never
// taken for a pattern).
RomKind ClassifyRom(Machine& machine, const std::string& path, const ClassifiedImageReader& read) {
  if (path.empty() || IsListingFilePath(path)) return RomKind::NotRom;
  // The existence test and the open for reading are one quiet open: a
  // missing, unreadable or vanished file, or a directory, is no ROM.
  return ClassifyOpenedFile(machine.TryOpenRead(path), read);
}

RomKind ClassifyOpenedFile(std::optional<File> file, const ClassifiedImageReader& read) {
  if (!file) return RomKind::NotRom;
  std::array<std::uint8_t, ClassifiedHeadSize> bytes{};
  std::span<const std::uint8_t> head;
  const RomKind kind = ClassifyHead(*file, bytes, head);
  if (kind != RomKind::NotRom && read) read(*file, kind, head);
  file->Close();
  return kind;
}

RomKind ClassifyOpenImage(File& file) {
  std::array<std::uint8_t, ClassifiedHeadSize> bytes{};
  std::span<const std::uint8_t> head;
  return ClassifyHead(file, bytes, head);
}

bool IsListingFilePath(std::string_view path) {
  return IsListingFileName(OwnFileName(path));
}

bool IsListingFileName(std::string_view name) {
  return UpperCase(std::string(name)) == ListingFileName;
}

}  // namespace zobrix
