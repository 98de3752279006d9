#include "report/listing_passes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "cartridge/rom_classification.h"
#include "report/image_classification.h"
#include "report/listing_fields.h"

namespace zobrix {

namespace {

// Every pass needs only the names: the classification opens the files
// themselves, in the directory the search read, and the record pass takes
// over what it found.
DirectorySearch SearchFiles(Machine& machine, const std::string& directory) {
  return machine.files().SearchDirectory(directory + "*.*", attribute::PlainFiles,
                                         NameMatch::Pattern);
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
  record.file_name = FileNameColumnText(name);
  record.title = TitleFieldText({fields.data(), TitleLength});
  record.licensee = LicenseeFieldText(static_cast<std::uint8_t>(licensee_code));
  record.megabits = FixedText<MegabitsFieldWidth>(MegabitsFieldText(size));
  return record;
}

// Classifies one file and, for an image, makes its record from the bytes
// and the size the classification took; nothing for any other file.
std::optional<ListingRecord> ClassifyForListing(DirectorySearch& search, const std::string& name) {
  if (IsListingFileName(name)) return std::nullopt;
  std::array<std::uint8_t, ClassifiedHeadSize> bytes;
  const ClassifiedFile file = ClassifyFoundFile(search, name, bytes);
  if (file.kind == RomKind::NotRom) return std::nullopt;
  // Every image size is a 32-bit count.
  return MakeListingRecord(name, static_cast<std::uint32_t>(file.size), file.kind, file.head);
}

}  // namespace

std::int64_t CountFiles(Machine& machine, const std::string& directory) {
  return static_cast<std::int64_t>(SearchFiles(machine, directory).Count());
}

std::int64_t CountRoms(Machine& machine, const std::string& directory_text,
                       ListingProgress& progress, ListingRecords& records) {
  DirectorySearch search = SearchFiles(machine, directory_text);
  records.SetClassifiedNames(search.Names());
  std::int64_t roms_found = 0;
  for (const std::string& name : records.ClassifiedNames()) {
    const ListingRecord* record = nullptr;
    if (std::optional<ListingRecord> image = ClassifyForListing(search, name)) {
      ++roms_found;
      record = records.Add(std::move(*image));
    } else {
      progress.total -= 2;
    }
    records.AddClassified(record);
    ++progress.done;
    ShowListingProgress(machine, progress, SearchingLabel);
  }
  return roms_found;
}

void BuildRecords(Machine& machine, const std::string& directory_text, ListingProgress& progress,
                  ListingRecords& records, RecordTable& table) {
  DirectorySearch search = SearchFiles(machine, directory_text);
  for (const std::string& name : search.Names()) {
    const ListingRecord* record = nullptr;
    if (!records.FindClassified(name, record)) {
      if (std::optional<ListingRecord> image = ClassifyForListing(search, name)) {
        record = records.Add(std::move(*image));
      }
    }
    if (record == nullptr) continue;
    table.push_back(record);
    progress.done += 2;
    if (progress.total < progress.limit) ++progress.total;
    ShowListingProgress(machine, progress, SearchingLabel);
  }
  records.ForgetClassified();
}

}  // namespace zobrix
