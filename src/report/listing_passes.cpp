// The passes of the listing: every directory search and every image read.
#include "report/listing_passes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cartridge/rom_classification.h"
#include "platform/ordered_work.h"
#include "report/image_classification.h"
#include "report/listing_fields.h"

namespace zobrix {

namespace {

std::string SearchPattern(const std::string& directory) {
  return directory + "*.*";
}

// The first two passes need only the names: the classification opens the
// files themselves, in the directory the search read. The record pass
// needs each file's stamp, to tell whether it is the file the
// classification pass saw.
DirectorySearch SearchFiles(Machine& machine, const std::string& directory) {
  return machine.SearchDirectory(SearchPattern(directory), attribute::PlainFiles);
}

ListingRecord MakeListingRecord(const std::string& name, std::uint32_t size, RomKind kind,
                                std::span<const std::uint8_t> head) {
  // The title and the old licensee code, from the bytes the classification
  // read; bytes past the end of a truncated image read as zero, so that it
  // still gets its row.
  constexpr std::uint32_t FieldsLength = rom_offset::OldLicensee + 1 - rom_offset::Title;
  std::array<char, FieldsLength> fields{};
  const std::uint32_t start = HeaderShift(kind) + rom_offset::Title;
  if (head.size() > start) {
    const std::size_t n = std::min<std::size_t>(FieldsLength, head.size() - start);
    std::copy_n(head.begin() + start, n, fields.begin());
  }
  const char licensee_code = fields[rom_offset::OldLicensee - rom_offset::Title];
  ListingRecord record;
  record.file_name = FixedText<FileNameColumnWidth>(FileNameColumn(name));
  record.title = FixedText<TitleFieldWidth>(TitleField({fields.data(), TitleLength}));
  record.licensee =
      FixedText<LicenseeFieldWidth>(LicenseeField(static_cast<std::uint8_t>(licensee_code)));
  record.megabits = FixedText<MegabitsFieldWidth>(MegabitsField(size));
  return record;
}

// Classifies one file and, for an image, makes its record while the file
// is open; nothing for any other file.
std::optional<ClassifiedImage> ClassifyForListing(DirectorySearch& search,
                                                  const std::string& name) {
  if (IsListingFileName(name)) return std::nullopt;
  std::optional<ClassifiedImage> image;
  ClassifyOpenedFile(
      search.TryOpenRead(name), [&](File& file, RomKind kind, std::span<const std::uint8_t> head) {
        image = ClassifiedImage{file.StampAtOpen(),
                                MakeListingRecord(name, file.SizeAtOpen(), kind, head)};
      });
  return image;
}

// The record of an image: the one the classification pass made when the
// name still stands for the same, unchanged file; else made anew from the
// file as it is now (it may have changed, or turned up, since).
const ListingRecord* RecordFor(DirectorySearch& search, const DirEntry& entry,
                               ListingRecords& records) {
  if (const ListingRecord* known = records.FindClassified(entry.name, entry.stamp)) return known;
  std::optional<ClassifiedImage> image = ClassifyForListing(search, entry.name);
  if (!image) return nullptr;
  return records.Add(std::move(image->record));
}

}  // namespace

std::int64_t CountFiles(Machine& machine, const std::string& directory) {
  // The three passes search the same directory: while nothing there is
  // made, removed or renamed, the later ones need not read it again.
  machine.KeepSearchedNames(SearchPattern(directory));
  return static_cast<std::int64_t>(SearchFiles(machine, directory).Count());
}

std::int64_t CountRoms(Machine& machine, const std::string& directory_text,
                       ListingProgress& progress, ListingRecords& records) {
  DirectorySearch search = SearchFiles(machine, directory_text);
  const std::vector<std::string> names = search.Names();
  // The files are opened and read ahead, where the host can on several
  // threads; each is counted and shown in the directory's order.
  OrderedSlots<std::optional<ClassifiedImage>> images(names.size());
  std::int64_t roms_found = 0;
  search.ReadAhead(
      names.size(), [&](std::size_t i) { images.Put(i, ClassifyForListing(search, names[i])); },
      [&](std::size_t i) {
        if (std::optional<ClassifiedImage> image = images.Take(i)) {
          ++roms_found;
          records.AddClassified(names[i], std::move(*image));
        } else {
          progress.total -= 2;
        }
        ++progress.done;
        ShowListingProgress(machine, progress, SearchingLabel);
      });
  return roms_found;
}

void BuildRecords(Machine& machine, const std::string& directory_text, ListingProgress& progress,
                  ListingRecords& records, RecordTable& table) {
  DirectorySearch search = SearchFiles(machine, directory_text);
  for (const DirEntry& entry : search.Entries()) {
    const ListingRecord* record = RecordFor(search, entry, records);
    if (record == nullptr) continue;
    table.push_back(record);
    progress.done += 2;
    if (progress.total < progress.limit) ++progress.total;
    ShowListingProgress(machine, progress, SearchingLabel);
  }
  records.ForgetClassified();
}

}  // namespace zobrix
