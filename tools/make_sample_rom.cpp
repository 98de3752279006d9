// Writes the sample ROM image that ships in samples/: a small plain image
// with a valid header, made with the same builder the tests use.
#include <cstdio>
#include <string>

#include "rom_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_rom OUTPUT\n");
    return 2;
  }
  zobrix::tools::RomSpec spec;
  spec.size = 32768;
  spec.title = "ZOBRIX SAMPLE";
  spec.cartridge_type = 0x00;
  spec.rom_size_code = 0x00;
  spec.sram_size_code = 0x00;
  spec.destination = 0x01;
  spec.old_licensee = 0x01;
  spec.version = 0x01;
  spec.fill_seed = 0x5A4F4252;  // "ZOBR"
  zobrix::tools::WriteFileBytes(argv[1], zobrix::tools::BuildRom(spec));
  return 0;
}
