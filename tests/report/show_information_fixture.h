// The information command's test fixture: a folder of images and the rows
// of a Tetris-like image.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "report/info_screen_expectations.h"
#include "rom_builder.h"
#include "support/temp_dir.h"

namespace zobrix::info_screen_test {

class ShowInformationTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    testing::WriteFile(path, bytes);
    return path;
  }

  // A Tetris-like image: ROM + MBC1, 1 MBit, Japanese, Nintendo, with
  // stored checksums 5C and AB01.
  static std::string TetrisImage() {
    tools::RomRecipe rom;
    rom.title = std::string("TETRIS") + std::string(10, '\0');
    rom.cartridge_type = 0x01;
    rom.rom_size_code = 0x02;
    rom.sram_size_code = 0x00;
    rom.destination = 0x00;
    rom.old_licensee = 0x01;
    rom.version = 0x00;
    std::string image = tools::BuildRom(rom);
    image[0x14D] = '\x5C';
    image[0x14E] = '\xAB';
    image[0x14F] = '\x01';
    return image;
  }

  static InfoRows TetrisRows() {
    return {"TETRIS.GB",
            std::string("TETRIS") + '\0' + std::string(9, ' '),
            "1MBit (128KByte)",
            "ROM + MBC1",
            "No SRAM",
            "Nintendo" + std::string(20, ' '),
            "1.0",
            "No Header",
            "$5C",
            "$AB01",
            "Japanese"};
  }

  testing::TempDir dir_;
};

}  // namespace zobrix::info_screen_test
