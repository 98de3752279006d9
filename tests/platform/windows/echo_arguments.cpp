// Writes each argument after the program's name as the hexadecimal digits
// of its UTF-8 bytes, one a line, so that a test sees exactly what arrived.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/program_arguments.h"

int main() {
  constexpr char Digits[] = "0123456789ABCDEF";
  const std::vector<std::string> arguments = zobrix::windows::ProgramArguments();
  std::string text;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    for (const char c : arguments[i]) {
      const auto byte = static_cast<unsigned char>(c);
      text += {Digits[byte >> 4], Digits[byte & 0x0F]};
    }
    text += '\n';
  }
  DWORD written = 0;
  const bool whole = ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
                                 static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
                     written == text.size();
  return whole ? 0 : 1;
}
