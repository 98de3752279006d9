// Random tokens from the system's generator.
#include "platform/windows/random_token.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/files/work_file_name.h"

namespace zobrix::windows {

namespace {

constexpr std::size_t TokenBytes = 8;

// Should the system's generator ever fail, the time, the process and a
// count still make a name that this host has not seen; every name made
// from a token is created only where it does not exist yet.
std::array<unsigned char, TokenBytes> FallbackBytes() {
  static std::atomic<std::uint32_t> count{0};
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  std::uint64_t mixed = static_cast<std::uint64_t>(now.QuadPart) ^
                        (std::uint64_t{::GetCurrentProcessId()} << 40) ^
                        (std::uint64_t{count.fetch_add(1)} << 20);
  std::array<unsigned char, TokenBytes> bytes{};
  for (unsigned char& byte : bytes) {
    byte = static_cast<unsigned char>(mixed);
    mixed >>= 8;
  }
  return bytes;
}

}  // namespace

std::string RandomToken() {
  static constexpr char Digits[] = "0123456789abcdef";
  std::array<unsigned char, TokenBytes> bytes{};
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    bytes = FallbackBytes();
  }
  std::string token;
  for (const unsigned char byte : bytes) {
    token.push_back(Digits[byte >> 4]);
    token.push_back(Digits[byte & 0x0F]);
  }
  return token;
}

std::string MakeTemporaryFileName() {
  return TemporaryFileNameOf(RandomToken());
}

}  // namespace zobrix::windows
