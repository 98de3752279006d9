// The texts of a listing row: file-name column, title, licensee and megabits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/listing_record.h"
#include "text/fixed_text.h"

namespace zobrix {

// Each field as the record holds it, made without a text on the heap (the
// listing makes one of each for every image).

// A file name as the directory search reports it, as the 12-character
// column: base cut to 8 and filled to 9, extension cut to 3, dot dropped;
// control characters show as '?'.
FixedText<FileNameColumnWidth> FileNameColumnText(std::string_view name);
// The longest leading run of printable ASCII (32 to 126) of the 16 title
// bytes, filled with spaces to 16 characters.
FixedText<TitleFieldWidth> TitleFieldText(std::string_view title_bytes);
// The publisher of an old licensee code, cut or filled to 26 characters.
FixedText<LicenseeFieldWidth> LicenseeFieldText(std::uint8_t old_licensee_code);
// The image size in megabits as 9 characters, from the file's size in
// bytes (copier header included); sizes fall into power-of-two bands.
std::string_view MegabitsFieldText(std::uint32_t file_size);
// The position of a megabits text in the order of the sizes it names;
// texts that no size gives come after all others.
std::size_t MegabitsSizeOrder(std::string_view megabits_text);

}  // namespace zobrix
