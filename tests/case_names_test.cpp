// Every parameterised case of this test program has a readable name, and
// CaseName makes valid names from any bytes.
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zobrix::testing {
namespace {

bool IsValidTestName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

TEST(CaseNamesTest, AnyBytesGiveAValidName) {
  const struct {
    std::string text;
    const char* name;
  } cases[] = {{"TETRIS.GB", "TETRIS_GB"},
               {"", "Empty"},
               {"a b-c/d", "a_b_c_d"},
               {std::string("\0\x7F\xFF", 3), "x00x7FxFF"},
               {"caf\xe9", "cafxE9"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CaseName(c.text), c.name);
    EXPECT_TRUE(IsValidTestName(CaseName(c.text))) << c.name;
  }
  EXPECT_EQ(CaseName("Size", 32768), "Size32768");
}

// A case named by its index, or printed as the bytes of its parameter,
// says nothing in ctest or in --gtest_list_tests.
TEST(CaseNamesTest, EveryParameterisedCaseHasAReadableName) {
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  int parameterised = 0;
  for (int s = 0; s < tests.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *tests.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& info = *suite.GetTestInfo(t);
      if (info.value_param() == nullptr) continue;
      ++parameterised;
      const std::string full = std::string(suite.name()) + "." + info.name();
      const std::string name = full.substr(full.rfind('/') + 1);
      EXPECT_TRUE(IsValidTestName(name)) << full;
      EXPECT_NE(name.find_first_not_of("0123456789"), std::string::npos) << full;
      EXPECT_EQ(std::string(info.value_param()).find("-byte object <"), std::string::npos)
          << full << ": " << info.value_param();
    }
  }
  EXPECT_GT(parameterised, 0);
}

}  // namespace
}  // namespace zobrix::testing
