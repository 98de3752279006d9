// The real test files: each one has its row in tests/data/SOURCES.md, and
// the licence texts that row names lie in tests/data/LICENSES.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

const std::filesystem::path DataDir = ZOBRIX_TEST_DATA_DIR;

// The table row of a file in SOURCES.md, or "" when it has none.
std::string SourcesRowOf(const std::string& sources, const std::string& name) {
  std::istringstream lines(sources);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("| " + name + " |")) return line;
  }
  return "";
}

TEST(TestDataSourcesTest, EveryFileHasARowWithItsLicenceTextAndSha256) {
  const std::string sources = ReadFile((DataDir / "SOURCES.md").string());
  int files = 0;
  for (const char* folder : {"roms", "ips"}) {
    for (const auto& entry : std::filesystem::directory_iterator(DataDir / folder)) {
      const std::string name = entry.path().filename().string();
      SCOPED_TRACE(name);
      ++files;
      const std::string row = SourcesRowOf(sources, name);
      ASSERT_NE(row, "") << "no row in SOURCES.md";
      EXPECT_TRUE(std::regex_search(row, std::regex("\\| [0-9a-f]{64} \\|$"))) << row;
      const std::regex licence_text("`([A-Za-z0-9.-]+\\.txt)`");
      int texts = 0;
      for (std::sregex_iterator it(row.begin(), row.end(), licence_text), end; it != end; ++it) {
        ++texts;
        EXPECT_TRUE(std::filesystem::is_regular_file(DataDir / "LICENSES" / (*it)[1].str()))
            << (*it)[1].str();
      }
      EXPECT_GE(texts, 1) << "no licence text named";
    }
  }
  EXPECT_EQ(files, 19);
}

}  // namespace
}  // namespace zobrix::testing
