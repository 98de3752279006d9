// Names for the cases of parameterised tests, made of the characters a test
// name may hold, so that ctest and --gtest_list_tests show what each case is.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace zobrix::testing {

// Letters and digits as they are; a blank, a dot, a dash or a slash becomes
// an underscore; every other byte its two hexadecimal digits after an x.
// An empty text is "Empty".
inline std::string CaseName(std::string_view text) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  std::string name;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name.push_back(c);
    } else if (c == ' ' || c == '.' || c == '-' || c == '/') {
      name.push_back('_');
    } else {
      name += {'x', Digits[byte >> 4], Digits[byte & 0x0F]};
    }
  }
  return name.empty() ? "Empty" : name;
}

// A number with a word in front, since a name of digits alone reads as an
// index.
inline std::string CaseName(std::string_view word, std::uint64_t number) {
  return std::string(word) + std::to_string(number);
}

// The name generator for parameters that carry their case's name.
struct NameOfParam {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace zobrix::testing
