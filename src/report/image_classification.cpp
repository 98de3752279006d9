#include "report/image_classification.h"

#include <array>
#include <optional>

#include "platform/dos/dos_pattern.h"

namespace zobrix {

// The listing file that this program writes is never taken for an image,
// whatever it holds. The file's own name is the last part of its path, so
// no directory search is needed (and a name holding '*' or '?' is never
// taken for a pattern).
RomKind ClassifyRom(Machine& machine, const std::string& path) {
  if (path.empty() || IsListingFileName(OwnFileName(path))) return RomKind::NotRom;
  // The existence test and the open for reading are one quiet open: a
  // missing, unreadable or vanished file, or a directory, is no ROM.
  std::optional<File> file = machine.files().TryOpenRead(path);
  if (!file) return RomKind::NotRom;
  // Its size when it was opened (in full where its stamp knows it) and its
  // first bytes; a file that is too short or too large is not read at all.
  const FileStamp& stamp = file->StampAtOpen();
  const std::uint64_t size =
      stamp.known() ? static_cast<std::uint64_t>(stamp.size) : file->SizeAtOpen();
  std::array<std::uint8_t, ClassifiedHeadSize> bytes;
  const std::uint32_t length =
      HasImageSize(size) ? file->Read(bytes.data(), ClassifiedHeadSize) : 0;
  file->Close();
  return ClassifyImage(size, std::span<const std::uint8_t>(bytes.data(), length));
}

ClassifiedFile ClassifyFoundFile(DirectorySearch& search, const std::string& name,
                                 std::span<std::uint8_t, ClassifiedHeadSize> bytes) {
  ClassifiedFile found;
  const std::optional<FileHead> head = search.ReadHead(name, bytes, HasImageSize);
  if (!head || !HasImageSize(head->size)) return found;
  found.head = std::span<const std::uint8_t>(bytes.data(), head->length);
  found.kind = ClassifyImage(head->size, found.head);
  found.size = head->size;
  return found;
}

}  // namespace zobrix
