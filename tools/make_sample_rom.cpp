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
  zobrix::tools::WriteFileBytes(argv[1], zobrix::tools::BuildRom(zobrix::tools::SampleRomRecipe()));
  return 0;
}
