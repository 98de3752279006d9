// Letter case of ASCII bytes: DOS names, command words and help switches
// hold no case.
#pragma once

namespace zobrix {

// ASCII a-z to A-Z; every other byte unchanged.
constexpr char UpperCaseLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace zobrix
