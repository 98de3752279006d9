// The host helpers: random tokens for names that must not collide.
#include "platform/posix/support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zobrix::posix {
namespace {

TEST(PosixSupportTest, RandomTokenIsSixteenLowerCaseHexDigits) {
  const std::string token = posix::RandomToken();
  ASSERT_EQ(token.size(), 16u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
}

TEST(PosixSupportTest, RandomTokensDoNotRepeat) {
  // 64 random bits each: a repeat among a thousand is far beyond chance.
  std::set<std::string> tokens;
  for (int i = 0; i < 1000; ++i) tokens.insert(posix::RandomToken());
  EXPECT_EQ(tokens.size(), 1000u);
}

TEST(PosixSupportTest, RandomTokensUseEveryDigit) {
  // Each digit comes from four random bits: over many tokens every one of
  // the sixteen shows, in the first place and in the last.
  std::set<char> first;
  std::set<char> last;
  for (int i = 0; i < 2000; ++i) {
    const std::string token = posix::RandomToken();
    first.insert(token.front());
    last.insert(token.back());
  }
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(last.size(), 16u);
}

}  // namespace
}  // namespace zobrix::posix
