// Readers of a listing file's text: its CR LF lines and the rows between its rules.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zobrix::testing {

// The lines of a text whose lines all end in CR LF, without their ends.
inline std::vector<std::string> TextLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at the end of the file";
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The rows between the column header's rule and the footer's rule.
inline std::vector<std::string> ListingRows(const std::vector<std::string>& lines) {
  if (lines.size() < 12) return {};
  return std::vector<std::string>(lines.begin() + 9, lines.end() - 3);
}

// The first word of each row, that is of its file-name column.
inline std::vector<std::string> RowNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& row : ListingRows(lines)) names.push_back(row.substr(0, row.find(' ')));
  return names;
}

}  // namespace zobrix::testing
