// Real images: classification and information rows as their headers say.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "cartridge/header_tables.h"
#include "cartridge/rom_classification.h"
#include "platform/testing/test_machine.h"
#include "report/image_classification.h"
#include "report/info_screen_expectations.h"
#include "rom_builder.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

using namespace info_screen_test;

// Runs the image classifier and the information command over real image files and compares the
// screen with rows written down by hand. Each entry of RealRoms feeds two tests: one runs the file
// as it is, the other a copy behind a copier header, where the header row alone may differ. PathOf
// finds the file and NameOf turns its name into the test name. A separate test takes an image that
// must be turned down as no ROM and checks the single line shown for it.
const std::string NintendoSgb = "Nintendo Super Gameboy Pak  ";
// Nine characters and 19 blanks make 28, the same width as the Nintendo text above with its two
// trailing blanks. The padding is part of the compared value.
const std::string UnknownLicensee = "<Unknown>" + std::string(19, ' ');
const std::string English = "English/International";

// The titles hold zero bytes, so callers pass the length 16 along. Built from the bare literal,
// "LIBBET\0         " would end after six characters and lose the zero and the nine blanks.
std::string Cells(std::string_view bytes) {
  return std::string(bytes);
}

struct RealRom {
  const char* file;
  InfoRows rows;  // filename and header row as for the plain file
};

// GoogleTest finds this by argument lookup and prints the file name for a failed parameter instead
// of the raw bytes of the struct.
void PrintTo(const RealRom& rom, std::ostream* out) {
  *out << rom.file;
}

// The rows follow the header bytes of each file; codes beyond the classic
// tables show the tables' texts for them.
std::vector<RealRom> RealRoms() {
  // The values are positional, in screen order from row 11 to row 21: file name, title, ROM size,
  // type, SRAM, licensee, version, copier header, header checksum, global checksum, destination.
  // Where CartridgeTypeText supplies the type, the row proves which code was looked up, not how
  // the text is worded.
  return {
      {"add_sp_e_timing.gb",
       {"ADD_SP_E_TIMING.GB", Cells({"mooneye-gb test\0", 16}), "0.25MBit (32KByte)", "ROM Only",
        "No SRAM", NintendoSgb, "1.0", "No Header", "$2D", "$F927", English}},
      {"ram_256Kb.gb",
       {"RAM_256KB.GB", Cells({"mooneye-gb test\0", 16}), "0.50MBit (64KByte)",
        "ROM + MBC1 + RAM + Battery Backu", "1MBit (128KByte)", NintendoSgb, "1.0", "No Header",
        "$25", "$EE04", English}},
      {"adjustris.gb",
       {"ADJUSTRIS.GB", Cells({"ADJUSTRIS V1.00\0", 16}), "0.25MBit (32KByte)",
        std::string(CartridgeTypeText(0x13)), "64KBit (8KByte)", NintendoSgb, "1.0", "No Header",
        "$B0", "$EFAD", English}},
      {"totp-gb.gb",
       {"TOTP-GB.GB", Cells({"\0               ", 16}), "0.25MBit (32KByte)",
        std::string(CartridgeTypeText(0x10)), "64KBit (8KByte)", NintendoSgb, "1.1", "No Header",
        "$3E", "$1418", "Japanese"}},
      {"sgb_jam.gb",
       {"SGB_JAM.GB", "STILLGOTTHEBLUES", "0.50MBit (64KByte)", "ROM + MBC1", "No SRAM",
        NintendoSgb, "1.0", "No Header", "$E1", "$FBA2", "Japanese"}},
      {"libbet.gb",
       {"LIBBET.GB", Cells({"LIBBET\0         ", 16}), "0.25MBit (32KByte)", "ROM Only", "No SRAM",
        NintendoSgb, "1.0", "No Header", "$E4", "$752B", English}},
      {"64boy-opcode-scroll.gb",
       {"64BOY-OPCODE-SCROLL.GB", std::string(15, '\xFF') + '\x80', "0.25MBit (32KByte)",
        "ROM Only", "No SRAM", UnknownLicensee, "1.255", "No Header", "$7B", "$FFFF", English}},
      {"PlantBoy.gb",
       {"PLANTBOY.GB", Cells({"PlantBoy       \0", 16}), "0.25MBit (32KByte)", "ROM Only",
        "No SRAM", NintendoSgb, "1.0", "No Header", "$AA", "$4AAF", English}},
      {"Rebound.gbc",
       {"REBOUND.GBC", Cells({"REBOUND\0        ", 16}), "1MBit (128KByte)",
        std::string(CartridgeTypeText(0x19)), "No SRAM", NintendoSgb, "1.0", "No Header", "$5E",
        "$6B38", English}},
      {"tobu.gb",
       {"TOBU.GB", Cells({"TOBU\0           ", 16}), "2MBit (256KByte)",
        "ROM + MBC1 + RAM + Battery Backu", "64KBit (8KByte)", UnknownLicensee, "1.1", "No Header",
        "$A4", "$B596", "Japanese"}},
      {"ucity.gbc",
       {"UCITY.GBC", Cells({"MICROCITY    \0  ", 16}), "1MBit (128KByte)",
        std::string(CartridgeTypeText(0x1B)), "1MBit (128KByte)", UnknownLicensee, "1.0",
        "No Header", "$D2", "$8387", English}},
      {"rom_8Mb.gb",
       {"ROM_8MB.GB", Cells({"mooneye-gb test\0", 16}), "8MBit (1MByte)", "ROM + MBC1", "No SRAM",
        NintendoSgb, "1.0", "No Header", "$27", "$1EFC", English}},
      {"DuskyDungeon-0.2.0.gb",
       {"DUSKYDUNGEON-0.2.0.GB", Cells({"DUSKYDUNGEON\0   ", 16}), "4MBit (512KByte)",
        std::string(CartridgeTypeText(0x1B)), "256KBit (32KByte)", NintendoSgb, "1.1", "No Header",
        "$D1", "$A689", "Japanese"}},
  };
}

std::string PathOf(const RealRom& rom) {
  return std::string(ZOBRIX_TEST_DATA_DIR) + testing::PathSeparator + "roms" +
         testing::PathSeparator + rom.file;
}

class RealRomInformationTest : public ::testing::TestWithParam<RealRom> {};

TEST_P(RealRomInformationTest, InformationRowsAsTheHeaderBytesSay) {
  const RealRom& rom = GetParam();
  const std::string path = PathOf(rom);
  // Stops here when the image is absent, so that the failure names the path instead of listing
  // wrong rows.
  ASSERT_TRUE(testing::PathExists(path)) << "missing " << path;
  TestMachine machine;
  EXPECT_EQ(ClassifyRom(machine, path), RomKind::Plain);
  InfoRun run = RunInformation(path);
  EXPECT_EQ(run.exit_code, 0);
  ExpectRows(*run.machine, rom.rows);
  ExpectTemplateAround(*run.machine, rom.rows);
}

TEST_P(RealRomInformationTest, SameRowsBehindACopierHeader) {
  const RealRom& rom = GetParam();
  testing::TempDir dir;
  // The copy keeps its file name, because the first row shows it and is expected to be the same as
  // for the plain file.
  const std::string path = dir.File(rom.file);
  testing::WriteFile(path, tools::WithCopierHeader(testing::ReadFile(PathOf(rom))));
  TestMachine machine;
  EXPECT_EQ(ClassifyRom(machine, path), RomKind::WithCopierHeader);
  InfoRows rows = rom.rows;
  rows.header = "Smart Card Header";
  InfoRun run = RunInformation(path);
  ExpectRows(*run.machine, rows);
}

// Test names from the file names: letters and digits stay, the rest is "_".
std::string NameOf(const ::testing::TestParamInfo<RealRom>& info) {
  std::string name = info.param.file;
  for (char& c : name) {
    // GoogleTest allows only letters, digits and underscores in these names, and they must be
    // unique: "tobu.gb" becomes "tobu_gb". The cast matters because isalnum is undefined for
    // negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Images, RealRomInformationTest, ::testing::ValuesIn(RealRoms()), NameOf);

TEST(RealRomLogoTest, ImageWithAnotherLogoIsNoRom) {
  // The refusal line repeats the argument as given, so the test changes into the folder and passes
  // the bare name.
  testing::ScopedChdir here(std::string(ZOBRIX_TEST_DATA_DIR) + testing::PathSeparator + "roms");
  const std::string name = "DuskyDungeon-0.2.0.pocket";
  TestMachine machine;
  EXPECT_EQ(ClassifyRom(machine, name), RomKind::NotRom);
  InfoRun run = RunInformation(name);
  EXPECT_EQ(run.exit_code, 0);
  const std::string line = "File not a Gameboy ROM: DUSKYDUNGEON-0.2.0.POCKET";
  // The line has 24 + 25 = 49 characters, so 31 blanks must fill the row. A line over 80 would
  // make the unsigned subtraction wrap around.
  EXPECT_EQ(run.machine->RowText(1), line + std::string(80 - line.size(), ' '));
}

}  // namespace
}  // namespace zobrix
