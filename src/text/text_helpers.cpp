// Upper-casing, base names and decimal numbers for messages and labels.
#include "text/text_helpers.h"

namespace zobrix {

namespace {

bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperCaseLetter(c);
  return result;
}

std::string BaseName(std::string_view path) {
  if (!path.empty() && IsPathSeparator(path.back())) path.remove_suffix(1);
  std::size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  return std::string(path.substr(start));
}

std::string IntToStr(std::int32_t value) {
  return std::to_string(value);
}

}  // namespace zobrix
