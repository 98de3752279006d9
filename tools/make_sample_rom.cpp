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
  zobrix::tools::RomRecipe recipe;
  recipe.size = 32768;
  recipe.title = "ZOBRIX SAMPLE";
  recipe.cartridge_type = 0x00;
  recipe.rom_size_code = 0x00;
  recipe.sram_size_code = 0x00;
  recipe.destination = 0x01;
  recipe.old_licensee = 0x01;
  recipe.version = 0x01;
  recipe.fill_seed = 0x5A4F4252;  // "ZOBR"
  zobrix::tools::WriteFileBytes(argv[1], zobrix::tools::BuildRom(recipe));
  return 0;
}
