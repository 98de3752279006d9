// A test's own folder on Windows: below the user's temporary folder, named
// with the process and a random number.
#include "platform/testing/test_folder.h"

#include <windows.h>

#include <random>
#include <stdexcept>

#include "platform/windows/wide_text.h"

namespace zobrix {

std::string MakeTestFolder(std::string_view prefix) {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  std::random_device random;
  constexpr int Attempts = 100;
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    const std::wstring path = std::wstring(base, length) + windows::WideFromUtf8(prefix) +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(random());
    if (::CreateDirectoryW(path.c_str(), nullptr)) return windows::Utf8FromWide(path);
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a test folder below the temporary folder");
}

}  // namespace zobrix
