// Upper-casing, base names and percentages for messages and labels.
#include "text/text_helpers.h"

namespace zobrix {

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperCaseLetter(c);
  return result;
}

std::string BaseName(std::string_view path) {
  constexpr std::string_view Separators = "\\/";
  if (!path.empty() && Separators.find(path.back()) != std::string_view::npos) {
    path.remove_suffix(1);
  }
  const std::size_t split = path.find_last_of(Separators);
  return std::string(split == std::string_view::npos ? path : path.substr(split + 1));
}

// Counted in whole tenths, so an exact half rounds away from zero and no
// binary fraction lies just below a half.
std::string FormatPercent(std::uint32_t position, std::uint32_t size) {
  // An empty file is all done.
  const std::uint64_t total = size;
  const std::uint64_t tenths =
      total == 0 ? 1000 : (std::uint64_t{position} * 2000 + total) / (2 * total);
  std::string text = std::to_string(tenths / 10) + '.' + static_cast<char>('0' + tenths % 10);
  if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
  return text;
}

}  // namespace zobrix
