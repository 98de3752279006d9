// Opening, measuring and reading the head of a file for the classification.
#include "report/image_classification.h"

#include <array>

#include "platform/dos/dos_pattern.h"

namespace zobrix {

namespace {

// The file's size when it was opened, in full where its stamp knows it.
std::uint64_t MeasureAtOpen(File& file) {
  const FileStamp& stamp = file.StampAtOpen();
  if (stamp.known()) return static_cast<std::uint64_t>(stamp.size);
  return file.SizeAtOpen();
}

// The classification of an open file from its size and first bytes; head
// gets the bytes read (none for a file that is too short or too large,
// which is not read at all).
RomKind ClassifyHead(File& file, std::array<std::uint8_t, ClassifiedHeadSize>& bytes,
                     std::span<const std::uint8_t>& head) {
  const std::uint64_t size = MeasureAtOpen(file);
  if (!HasImageSize(size)) return RomKind::NotRom;
  file.Seek(0);
  head = std::span<const std::uint8_t>(bytes.data(), file.Read(bytes.data(), ClassifiedHeadSize));
  return ClassifyImage(size, head);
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
  if (path.empty() || IsListingFileName(OwnFileName(path))) return RomKind::NotRom;
  // The existence test and the open for reading are one quiet open: a
  // missing, unreadable or vanished file, or a directory, is no ROM.
  return ClassifyOpenedFile(machine.files().TryOpenRead(path), read);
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

}  // namespace zobrix
