// Builds small, valid Game Boy cartridge images (and copier-headered ones)
// for the tests, the shipped sample and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zobrix::tools {

// The 48-byte logo bitmap of the cartridge header standard.
extern const std::uint8_t StandardLogo[48];

// What an image is built from: its size, its header fields and its body.
struct RomRecipe {
  std::uint32_t size = 32768;
  // Up to 16 bytes at 0x0134; shorter titles are padded with zero bytes.
  std::string title = "ZOBRIX TEST";
  std::uint8_t cartridge_type = 0x00;  // 0x0147
  std::uint8_t rom_size_code = 0x00;   // 0x0148
  std::uint8_t sram_size_code = 0x00;  // 0x0149
  std::uint8_t destination = 0x01;     // 0x014A
  std::uint8_t old_licensee = 0x01;    // 0x014B
  std::uint8_t version = 0x00;         // 0x014C
  bool logo = true;                    // the standard logo at 0x0104
  // Fill the body with a deterministic pattern (seed != 0) or zero bytes.
  std::uint32_t fill_seed = 1;
  bool fix_header_checksum = true;  // 0x014D
  bool fix_global_checksum = true;  // 0x014E-0x014F, big-endian
};

// A plain image (no copier header) as bytes.
std::string BuildRom(const RomRecipe& recipe);
// The recipe of the sample image that ships in samples/.
RomRecipe SampleRomRecipe();
// The image behind a 512-byte copier header: first byte the size in 8 KiB
// blocks (4 for images below 64 KiB, 0 from 1 MiB on), the rest zero.
std::string WithCopierHeader(std::string_view image);

// Sum of every byte from header_shift on except the two stored checksum
// bytes, modulo 65536.
std::uint16_t ComputeGlobalChecksum(std::string_view file, std::size_t header_shift = 0);
// The complement check over 0x0134-0x014C.
std::uint8_t ComputeHeaderChecksum(std::string_view file, std::size_t header_shift = 0);

// Whole-file helpers.
void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);

}  // namespace zobrix::tools
