// Builds Game Boy cartridge images from a few header values.
#include "rom_builder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zobrix::tools {

// Assembles a cartridge image in memory as a byte string, filling the whole image first and then
// overwriting the header fields at their fixed offsets. Checksums come last because they are
// computed from the finished bytes. The checksum functions take a header shift, so they also work
// on an image that WithCopierHeader has prefixed with 512 bytes. The file helpers move such
// strings to and from disk unchanged and throw on failure to open.
const std::uint8_t StandardLogo[48] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};

namespace {

// Seed 0 leaves the image as it is, and xorshift could not leave a zero state anyway. The same
// seed and size give the same bytes.
void FillBody(std::string& image, std::uint32_t seed) {
  if (seed == 0) return;
  std::uint32_t state = seed;
  for (char& c : image) {
    // xorshift: cheap, deterministic, and no two images alike
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state & 0xFF);
  }
}

// Offsets past the end are dropped, so a recipe smaller than the header yields a truncated header
// instead of an out-of-bounds write.
void PutByte(std::string& image, std::size_t offset, std::uint8_t value) {
  if (offset < image.size()) image[offset] = static_cast<char>(value);
}

}  // namespace

// The logo and both checksum flags keep their default of true.
RomRecipe SampleRomRecipe() {
  RomRecipe recipe;
  recipe.size = 32768;
  recipe.title = "ZOBRIX SAMPLE";
  recipe.cartridge_type = 0x00;
  recipe.rom_size_code = 0x00;
  recipe.sram_size_code = 0x00;
  recipe.destination = 0x01;
  recipe.old_licensee = 0x01;
  recipe.version = 0x01;
  recipe.fill_seed = 0x5A4F4252;  // "ZOBR"
  return recipe;
}

std::string BuildRom(const RomRecipe& recipe) {
  std::string image(recipe.size, '\0');
  FillBody(image, recipe.fill_seed);
  // entry point: nop; jp 0150h
  const std::uint8_t entry[4] = {0x00, 0xC3, 0x50, 0x01};
  for (int i = 0; i < 4; ++i) PutByte(image, 0x100 + i, entry[i]);
  for (int i = 0; i < 48; ++i) {
    // Without the logo, the bytes count up from 0 to 47, a predictable mismatch.
    PutByte(image, 0x104 + i, recipe.logo ? StandardLogo[i] : static_cast<std::uint8_t>(i));
  }
  for (int i = 0; i < 16; ++i) {
    // Titles over 16 bytes are cut; "ZOBRIX SAMPLE" has 13, so 0x141-0x143 become zero, replacing
    // the fill pattern.
    std::uint8_t c = i < static_cast<int>(recipe.title.size())
                         ? static_cast<std::uint8_t>(recipe.title[i])
                         : 0x00;
    PutByte(image, 0x134 + i, c);
  }
  PutByte(image, 0x144, 0x00);
  PutByte(image, 0x145, 0x00);
  PutByte(image, 0x146, 0x00);
  PutByte(image, 0x147, recipe.cartridge_type);
  PutByte(image, 0x148, recipe.rom_size_code);
  PutByte(image, 0x149, recipe.sram_size_code);
  PutByte(image, 0x14A, recipe.destination);
  PutByte(image, 0x14B, recipe.old_licensee);
  PutByte(image, 0x14C, recipe.version);
  // Must precede the global sum, which includes this byte. With the flag off, the fill byte stays.
  if (recipe.fix_header_checksum) PutByte(image, 0x14D, ComputeHeaderChecksum(image));
  if (recipe.fix_global_checksum && image.size() >= 0x150) {
    std::uint16_t sum = ComputeGlobalChecksum(image);
    PutByte(image, 0x14E, static_cast<std::uint8_t>(sum >> 8));
    PutByte(image, 0x14F, static_cast<std::uint8_t>(sum & 0xFF));
  }
  return image;
}

std::string WithCopierHeader(std::string_view image) {
  std::string header(512, '\0');
  // For example, 100000 bytes lies between 65536 and 131072 and gives 8 blocks, or 64 KiB.
  const std::size_t s = image.size();
  // sizes between the standard ones take the standard size below them
  const std::uint8_t blocks = s < 65536     ? 4
                              : s < 131072  ? 8
                              : s < 262144  ? 16
                              : s < 524288  ? 32
                              : s < 1048576 ? 64
                                            : 0;
  header[0] = static_cast<char>(blocks);
  header.append(image);
  return header;
}

std::uint16_t ComputeGlobalChecksum(std::string_view file, std::size_t header_shift) {
  std::uint16_t sum = 0;
  for (std::size_t i = header_shift; i < file.size(); ++i) {
    if (i == header_shift + 0x14E || i == header_shift + 0x14F) continue;
    // The unsigned cast matters where char is signed: 0xCE would otherwise add -50 instead of 206.
    sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(file[i]));
  }
  return sum;
}

std::uint8_t ComputeHeaderChecksum(std::string_view file, std::size_t header_shift) {
  std::uint8_t x = 0;
  // Covers 25 bytes, fewer if the file ends early; 25 zero bytes give 0xE7, since each one still
  // subtracts 1.
  for (std::size_t i = header_shift + 0x134; i <= header_shift + 0x14C && i < file.size(); ++i) {
    x = static_cast<std::uint8_t>(x - static_cast<std::uint8_t>(file[i]) - 1);
  }
  return x;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  // Truncation discards the old contents before anything is written, so a failed write does not
  // preserve them.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zobrix::tools
