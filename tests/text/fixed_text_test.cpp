// FixedText: cut when longer, filled with spaces when shorter.
#include "text/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zobrix {
namespace {

TEST(FixedTextTest, CutsOrFillsWithSpacesToItsWidth) {
  const struct {
    std::string text;
    std::string field;
  } cases[] = {
      {"", std::string(28, ' ')},
      {"abc", "abc" + std::string(25, ' ')},
      {std::string(28, 'x'), std::string(28, 'x')},
      {"123456789012345678901234567890", "1234567890123456789012345678"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedText<28>(c.text).view(), c.field) << c.text;
}

}  // namespace
}  // namespace zobrix
