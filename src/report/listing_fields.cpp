// The texts of a listing row and the size bands behind the megabits text.
#include "report/listing_fields.h"

#include <algorithm>
#include <array>

#include "cartridge/header_tables.h"
#include "report/listing_record.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

constexpr std::size_t BaseNameLength = 8;
constexpr std::size_t ExtensionLength = 3;
constexpr std::size_t ExtensionColumn = 9;  // the base is filled to this width

struct MegabitsBand {
  std::uint32_t smallest_size;  // bytes, copier header included
  std::string_view text;
};

// One band per power of two, smallest first, so that the order of the
// bands is the order of the sizes. Images of 1 MiB and more keep the style
// of the smaller ones (three significant digits) and change to GBit at
// 1024 MBit, so that every text stays 9 characters wide.
constexpr std::array<MegabitsBand, 17> MegabitsBands = {{
    {0, "0.25 MBit"},
    {65536, "0.50 MBit"},
    {131072, "1.00 MBit"},
    {262144, "2.00 MBit"},
    {524288, "4.00 MBit"},
    {1048576, "8.00 MBit"},
    {2097152, "16.0 MBit"},
    {4194304, "32.0 MBit"},
    {8388608, "64.0 MBit"},
    {16777216, " 128 MBit"},
    {33554432, " 256 MBit"},
    {67108864, " 512 MBit"},
    {134217728, "1.00 GBit"},
    {268435456, "2.00 GBit"},
    {536870912, "4.00 GBit"},
    {1073741824, "8.00 GBit"},
    {2147483648u, "16.0 GBit"},
}};

// A host file name may hold control characters (a line end, say) that
// would break the lines of the listing file; they show as '?'.
char ListableNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 32 || byte == 127) ? '?' : c;
}

}  // namespace

FixedText<FileNameColumnWidth> FileNameColumnText(std::string_view name) {
  std::string_view base = name;
  std::string_view extension;
  const std::size_t dot = name.find('.');
  // A leading dot is part of the name, not the start of an extension.
  if (dot != std::string_view::npos && dot > 0) {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  std::array<char, FileNameColumnWidth> column;
  column.fill(' ');
  base = base.substr(0, BaseNameLength);
  extension = extension.substr(0, ExtensionLength);
  std::copy(base.begin(), base.end(), column.begin());
  std::copy(extension.begin(), extension.end(), column.begin() + ExtensionColumn);
  std::transform(column.begin(), column.end(), column.begin(), ListableNameByte);
  return FixedText<FileNameColumnWidth>({column.data(), column.size()});
}

FixedText<TitleFieldWidth> TitleFieldText(std::string_view title_bytes) {
  const std::string_view title = title_bytes.substr(0, TitleFieldWidth);
  const auto end = std::find_if_not(title.begin(), title.end(), IsPrintableAscii);
  // A prefix by length: Emscripten's libc++ has no string_view from two
  // iterators.
  return FixedText<TitleFieldWidth>(title.substr(0, static_cast<std::size_t>(end - title.begin())));
}

FixedText<LicenseeFieldWidth> LicenseeFieldText(std::uint8_t old_licensee_code) {
  // The field of every code, made once from the licensee table: the
  // listing asks for one per image.
  static const std::array<FixedText<LicenseeFieldWidth>, 256> fields = [] {
    std::array<FixedText<LicenseeFieldWidth>, 256> made;
    for (std::size_t code = 0; code < made.size(); ++code) {
      made[code] =
          FixedText<LicenseeFieldWidth>(LicenseeName(HexByte(static_cast<std::uint8_t>(code))));
    }
    return made;
  }();
  return fields[old_licensee_code];
}

std::string_view MegabitsFieldText(std::uint32_t file_size) {
  // The last band whose smallest size the file reaches; the first band
  // starts at 0, so every size has one.
  const auto band =
      std::find_if(MegabitsBands.rbegin(), MegabitsBands.rend(),
                   [&](const MegabitsBand& b) { return file_size >= b.smallest_size; });
  return band->text;
}

std::size_t MegabitsSizeOrder(std::string_view megabits_text) {
  const auto band = std::find_if(MegabitsBands.begin(), MegabitsBands.end(),
                                 [&](const MegabitsBand& b) { return b.text == megabits_text; });
  return static_cast<std::size_t>(band - MegabitsBands.begin());
}

}  // namespace zobrix
