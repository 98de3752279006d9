// A folder of images and other files for the tests of the listing's
// passes, with the rows it must give.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "report/host_file_state.h"
#include "rom_builder.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::testing {

// A folder of 400 files: plain images (Nintendo's or Konami's), images
// behind a copier header, text files and 819-byte files that carry the
// logo; the rows it must give, in file-name order.
inline std::vector<std::string> MakeMixedFolder(const std::string& roms) {
  MakeDirectory(roms);
  std::vector<std::string> rows;
  for (int i = 0; i < 400; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "g%04d.gb", i);
    const std::string title = "GAME" + std::to_string(i);
    const std::uint8_t licensee = i % 3 == 0 ? 0xA4 : 0x01;
    const std::string padded_title = title + std::string(16 - title.size(), ' ');
    const std::string licensee_field = std::string(licensee == 0xA4 ? "Konami" : "Nintendo") +
                                       std::string(licensee == 0xA4 ? 20 : 18, ' ');
    const std::string row_tail = "   " + padded_title + "      " + licensee_field + "   ";
    const std::string column = std::string(name, 5) + "    gb ";
    if (i % 5 == 0) {
      WriteFile(roms + PathSeparator + name, "no image, only text\r\n");
    } else if (i % 7 == 3) {
      WriteFile(roms + PathSeparator + name, TitledRom(title).substr(0, 819));
    } else if (i % 5 == 1) {
      WriteFile(roms + PathSeparator + name,
                tools::WithCopierHeader(TitledRom(title, 65536, licensee)));
      rows.push_back(column + row_tail + "0.50 MBit");
    } else {
      WriteFile(roms + PathSeparator + name, TitledRom(title, 32768, licensee));
      rows.push_back(column + row_tail + "0.25 MBit");
    }
  }
  return rows;
}

}  // namespace zobrix::testing
