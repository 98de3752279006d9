// Random tokens from the system's generator.
#include "platform/windows/random_token.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <atomic>
#include <cstdint>

#include "platform/files/work_file_name.h"

namespace zobrix::windows {

namespace {

// Should the system's generator ever fail, the time, the process and a
// count still make a name that this host has not seen; every name made
// from a token is created only where it does not exist yet.
std::uint64_t FallbackBits() {
  static std::atomic<std::uint32_t> count{0};
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart) ^ (std::uint64_t{::GetCurrentProcessId()} << 40) ^
         (std::uint64_t{count.fetch_add(1)} << 20);
}

}  // namespace

std::string RandomToken() {
  std::uint64_t bits = 0;
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    bits = FallbackBits();
  }
  return TokenOf(bits);
}

std::string MakeTemporaryFileName() {
  return TemporaryFileNameOf(RandomToken());
}

}  // namespace zobrix::windows
