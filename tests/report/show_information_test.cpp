// The information command: rows, not-a-ROM line, short files, input kept.
#include "report/show_information.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "cartridge/header_tables.h"
#include "platform/testing/test_machine.h"
#include "report/host_file_state.h"
#include "report/info_screen_expectations.h"
#include "report/show_information_fixture.h"
#include "rom_builder.h"
#include "shell/screens/screen_image.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

using namespace info_screen_test;
using testing::PathSeparator;
using testing::WriteFile;

// Builds small images with chosen header bytes, runs the information command on them and reads the
// result back from the text page. Values start at column 35, and rows 11 to 21 hold one field
// each, drawn over a fixed template. Files that are no ROM give one line at the top instead, a
// missing file gives its own screen, and a read that fails partway ends with exit code 100. Most
// tests go through Put and RunInformation; the drive letter case drives a TestMachine itself,
// because its file has to lie where that machine looks.
TEST_F(ShowInformationTest, PlainImageRowByRow) {
  const std::string path = Put("tetris.gb", TetrisImage());
  InfoRun run = RunInformation(path);
  EXPECT_EQ(run.exit_code, 0);
  ExpectRows(*run.machine, TetrisRows());
  ExpectTemplateAround(*run.machine, TetrisRows());
  EXPECT_EQ(run.machine->CursorColumn(), 1);
  EXPECT_EQ(run.machine->CursorRow(), 24);
  EXPECT_TRUE(run.machine->page().CursorVisible());
}

// Every row but the header row must equal that of the plain image, which holds only if the fields
// are read 512 bytes further into the file.
TEST_F(ShowInformationTest, SameImageBehindACopierHeader) {
  const std::string path = Put("tetris.gb", tools::WithCopierHeader(TetrisImage()));
  InfoRun run = RunInformation(path);
  EXPECT_EQ(run.exit_code, 0);
  InfoRows rows = TetrisRows();
  rows.header = "Smart Card Header";
  ExpectRows(*run.machine, rows);
  ExpectTemplateAround(*run.machine, rows);
}

TEST_F(ShowInformationTest, NameIsTheUpperCasedLastPartOfThePath) {
  // A DOS path with its drive letter, as typed at the prompt: drive C: on
  // POSIX; on Windows the real drive of a folder, which is used as it is.
  {
#if defined(_WIN32)
    const std::string dos_folder = dir_.File("dos");
    testing::MakeDirectory(dos_folder);
    WriteFile(dos_folder + "\\tetris.gb", TetrisImage());
    std::string typed = dos_folder + "\\tetris.gb";
    // The drive letter is lowered to show that its case does not matter. The cast keeps tolower
    // away from negative values.
    typed[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(typed[0])));
    TestMachine m({"i", typed});
#else
    TestMachine m({"i", "c:\\roms\\tetris.gb"});
    // Drive C: stands for the machine's work directory here, so the machine has to exist before
    // the image can be put in place, and the command runs only after that.
    const std::string roms = m.WorkDirectory() + "/roms";
    testing::MakeDirectory(roms);
    WriteFile(roms + "/tetris.gb", TetrisImage());
#endif
    EXPECT_EQ(RunZobrix(m), 0);
    // The name has nine characters; the tenth cell must be blank, which shows that no rest of the
    // path follows it.
    EXPECT_EQ(m.TextAt(35, 11, 10), "TETRIS.GB ");
    EXPECT_EQ(m.TextAt(35, 18, 9), "No Header");
  }
  // Host paths, relative and mixed case.
  testing::MakeDirectory(dir_.File("roms"));
  Put(std::string("roms") + PathSeparator + "Tetris.Gb", TetrisImage());
  testing::ScopedChdir here(dir_.path());
  std::vector<std::string> arguments = {"roms/Tetris.Gb", "./roms/Tetris.Gb",
                                        dir_.File("roms") + PathSeparator + "Tetris.Gb"};
#if defined(_WIN32)
  // Windows separates with either slash.
  arguments.push_back("roms\\Tetris.Gb");
  arguments.push_back(".\\roms\\Tetris.Gb");
  arguments.push_back(dir_.path() + "/roms/Tetris.Gb");
#endif
  for (const std::string& argument : arguments) {
    InfoRun run = RunInformation(argument);
    EXPECT_EQ(run.machine->TextAt(35, 11, 10), "TETRIS.GB ") << argument;
  }
}

TEST_F(ShowInformationTest, TitleEndsAtItsFirstZeroByte) {
  // The first zero byte is itself shown as a cell and blanks follow it, whatever the image holds
  // behind it. "AB\0CDEFGHIJKLMN\0" gives A, B, the zero and 13 blanks, 16 cells in all. A title
  // of 16 characters without a zero fills the field. In the last case five bytes are given, and
  // the sixth cell is the zero that ends them.
  const struct {
    std::string title;
    std::string cells;
  } cases[] = {
      {std::string("TETRIS") + std::string(10, '\0'),
       std::string("TETRIS") + '\0' + std::string(9, ' ')},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      {std::string("ABCDEFGHIJKLMNO") + '\0', std::string("ABCDEFGHIJKLMNO") + '\0'},
      {std::string(16, '\0'), std::string(1, '\0') + std::string(15, ' ')},
      {std::string("AB\0CDEFGHIJKLMN\0", 16), std::string("AB\0", 3) + std::string(13, ' ')},
      {"\x01\x1F\x7F\xFF\xC0",
       "\x01\x1F\x7F\xFF\xC0" + std::string(1, '\0') + std::string(10, ' ')},
  };
  int n = 0;
  for (const auto& c : cases) {
    tools::RomRecipe rom;
    rom.title = c.title;
    const std::string path = Put("title" + std::to_string(n++) + ".gb", tools::BuildRom(rom));
    InfoRun run = RunInformation(path);
    // The title takes columns 35 to 50. Column 51 is therefore the first template cell after it,
    // at byte (11 * 80 + 50) * 2 = 1860 of the screen image.
    EXPECT_EQ(run.machine->TextAt(35, 12, 16), c.cells);
    // The row goes on with the template after the 16 cells.
    EXPECT_EQ(run.machine->CharAt(51, 12), InfoScreenImage()[((12 - 1) * 80 + 50) * 2]);
  }
}

TEST_F(ShowInformationTest, CodedFieldsAndVersions) {
  // Each case sets a single field and leaves the others at the recipe's defaults. The version is
  // "1." followed by the byte in decimal, without padding, so 10 gives "1.10" and 255 gives
  // "1.255". Destination 2 is there to show that a value other than 0 and 1 reads like 1.
  const struct {
    const char* what;
    tools::RomRecipe rom;
    int row;
    std::string text;
  } cases[] = {
      {"version 0", {.version = 0}, 17, "1.0"},
      {"version 10", {.version = 10}, 17, "1.10"},
      {"version 255", {.version = 255}, 17, "1.255"},
      {"licensee 00", {.old_licensee = 0x00}, 16, "<Unknown>" + std::string(19, ' ')},
      {"licensee FF", {.old_licensee = 0xFF}, 16, "<Unknown>" + std::string(19, ' ')},
      {"licensee 33", {.old_licensee = 0x33}, 16, "Nintendo Super Gameboy Pak  "},
      {"licensee A4", {.old_licensee = 0xA4}, 16, "Konami" + std::string(22, ' ')},
      {"destination 1", {.destination = 1}, 21, "English/International"},
      {"destination 2", {.destination = 2}, 21, "English/International"},
      {"destination 0", {.destination = 0}, 21, "Japanese"},
      {"type 0", {.cartridge_type = 0}, 14, "ROM Only"},
      {"type 2", {.cartridge_type = 2}, 14, "ROM + MBC1 + RAM"},
      // Runs over the frame side at column 64 up to column 66.
      {"type 3", {.cartridge_type = 3}, 14, "ROM + MBC1 + RAM + Battery Backu"},
      {"ROM size 0", {.rom_size_code = 0}, 13, "0.25MBit (32KByte)"},
      {"ROM size 4", {.rom_size_code = 4}, 13, "4MBit (512KByte)"},
      {"ROM size 5", {.rom_size_code = 5}, 13, "8MBit (1MByte)"},
      {"SRAM size 3", {.sram_size_code = 3}, 15, "256KBit (32KByte)"},
      {"SRAM size 4", {.sram_size_code = 4}, 15, "1MBit (128KByte)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = Put("coded" + std::to_string(n++) + ".gb", tools::BuildRom(c.rom));
    InfoRun run = RunInformation(path);
    EXPECT_EQ(run.machine->TextAt(35, c.row, static_cast<int>(c.text.size())), c.text) << c.what;
    // Looks at the last cell of the value, since a colour that stopped short would not show in the
    // text. For type 3 that is column 35 + 32 - 1 = 66.
    EXPECT_EQ(run.machine->AttributeAt(35 + static_cast<int>(c.text.size()) - 1, c.row),
              ValueAttribute)
        << c.what;
  }
}

TEST_F(ShowInformationTest, CodesBeyondTheTablesShowTheirTexts) {
  tools::RomRecipe rom;
  rom.cartridge_type = 0x1B;
  rom.rom_size_code = 0x54;
  rom.sram_size_code = 0x2A;
  InfoRun run = RunInformation(Put("later.gb", tools::BuildRom(rom)));
  const std::string type(CartridgeTypeText(0x1B));
  // The row below is compared with the same table the text came from, so this check pins down the
  // table's answer itself. Otherwise a wrong text would match itself.
  EXPECT_NE(type.find("MBC5"), std::string::npos);
  EXPECT_EQ(run.machine->TextAt(35, 14, static_cast<int>(type.size())), type);
  EXPECT_EQ(run.machine->TextAt(35, 13, 17), "12MBit (1.5MByte)");
  const std::string sram(SramSizeText(0x2A));
  // The text for this SRAM code has to name the code in hexadecimal, so that the user can still
  // see what the header holds.
  EXPECT_NE(sram.find("$2A"), std::string::npos);
  EXPECT_EQ(run.machine->TextAt(35, 15, static_cast<int>(sram.size())), sram);
}

// Row 14 for each of the 256 cartridge types: the text from column 35 and
// the frame's side at column 64 as the template has it. Only type 03h, whose
// 32-character text is the classic one, runs over up to column 66.
TEST_F(ShowInformationTest, EveryCartridgeTypeStaysInsideTheFrame) {
  constexpr int Row = 14;
  constexpr int FrameColumn = 64;
  const ScreenImage& image = InfoScreenImage();
  // Columns and rows count from 1, and each cell takes two bytes, the character at offset 0 and
  // its attribute at offset 1. Column 64 of row 14 is thus at byte (13 * 80 + 63) * 2 = 2206.
  const auto template_cell = [&](int column, int offset) {
    return image[((Row - 1) * 80 + (column - 1)) * 2 + offset];
  };
  // Makes sure that column 64 of the template really is the frame's side; with another template
  // the limit checked below would mean nothing.
  ASSERT_EQ(template_cell(FrameColumn, 0), 0xB3);
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE("cartridge type " + std::to_string(code));
    tools::RomRecipe rom;
    rom.cartridge_type = static_cast<std::uint8_t>(code);
    InfoRun run = RunInformation(Put("type.gb", tools::BuildRom(rom)));
    const std::string text(CartridgeTypeText(static_cast<std::uint8_t>(code)));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(run.machine->TextAt(35, Row, static_cast<int>(text.size())), text);
    const int end = 35 + static_cast<int>(text.size());  // first column after the text
    if (code == 3) {
      // 35 + 32 = 67, so this text covers the frame side at column 64. The checks after the branch
      // cannot hold for it.
      EXPECT_EQ(end, 67);
      continue;
    }
    // The text may end at column 63 at the latest, which leaves room for 64 - 35 = 29 characters.
    EXPECT_LE(end, FrameColumn);
    // Starts right after the text rather than at the frame, so that stray cells inside the field
    // are noticed as well.
    for (int column = end; column <= 80; ++column) {
      EXPECT_EQ(run.machine->CharAt(column, Row), template_cell(column, 0)) << "col " << column;
      EXPECT_EQ(run.machine->AttributeAt(column, Row), template_cell(column, 1))
          << "col " << column;
    }
  }
}

TEST_F(ShowInformationTest, ChecksumDigitsAsStored) {
  const struct {
    std::uint8_t header, high, low;
    const char* header_text;
    const char* global_text;
  } cases[] = {{0x00, 0x00, 0x00, "$00", "$0000"},
               {0x5C, 0xAB, 0x01, "$5C", "$AB01"},
               {0xFF, 0x12, 0x34, "$FF", "$1234"}};
  int n = 0;
  for (const auto& c : cases) {
    std::string image = tools::BuildRom({});
    // The three bytes are overwritten after the image is built, so they need not fit its contents:
    // the command shows what is stored and does not recompute it. The high byte of the global
    // checksum comes first, so AB 01 reads "$AB01". The zero case shows that leading zeros stay.
    image[0x14D] = static_cast<char>(c.header);
    image[0x14E] = static_cast<char>(c.high);
    image[0x14F] = static_cast<char>(c.low);
    InfoRun run = RunInformation(Put("sum" + std::to_string(n++) + ".gb", image));
    EXPECT_EQ(run.machine->TextAt(35, 19, 3), c.header_text);
    EXPECT_EQ(run.machine->TextAt(35, 20, 5), c.global_text);
  }
}

TEST_F(ShowInformationTest, NotARomShowsOneLineAtTheTop) {
  testing::ScopedChdir here(dir_.path());
  std::string short_rom = tools::BuildRom({});
  // The cut file still reaches far beyond the last header field at 14Fh, byte 335, so it is turned
  // down for its size and not for a missing field.
  short_rom.resize(819);
  testing::MakeDirectory(dir_.File("sub"));
  Put(std::string("sub") + PathSeparator + "notes.txt", std::string(4096, 'x'));
  Put("short.gb", short_rom);
  // This is a complete image and is refused for its name alone, in a subfolder too.
  Put("ZOBLIST.DOC", tools::BuildRom({}));
  Put(std::string("sub") + PathSeparator + "ZOBLIST.DOC", tools::BuildRom({}));
  struct NotRomCase {
    const char* argument;
    const char* line;
  };
  // Unlike the file name row of the information screen, this line shows the whole argument in
  // upper case, folder included.
  std::vector<NotRomCase> cases = {
      {"sub/notes.txt", "File not a Gameboy ROM: SUB/NOTES.TXT"},
      {"short.gb", "File not a Gameboy ROM: SHORT.GB"},
      {"ZOBLIST.DOC", "File not a Gameboy ROM: ZOBLIST.DOC"},
      {"sub/ZOBLIST.DOC", "File not a Gameboy ROM: SUB/ZOBLIST.DOC"},
  };
#if defined(_WIN32)
  // Windows separates at a backslash in a relative path too.
  cases.push_back({"sub\\notes.txt", "File not a Gameboy ROM: SUB\\NOTES.TXT"});
  cases.push_back({"sub\\ZOBLIST.DOC", "File not a Gameboy ROM: SUB\\ZOBLIST.DOC"});
#endif
  for (const auto& c : cases) {
    InfoRun run = RunInformation(c.argument);
    const TestMachine& m = *run.machine;
    const std::string line = c.line;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(m.RowText(1), line + std::string(80 - line.size(), ' ')) << c.argument;
    EXPECT_EQ(m.AttributeAt(1, 1), ValueAttribute);
    EXPECT_EQ(m.AttributeAt(static_cast<int>(line.size()), 1), ValueAttribute);
    // A blank second row shows that the template was not drawn, and the cursor waits there, right
    // below the message.
    EXPECT_EQ(m.RowText(2), std::string(80, ' '));
    EXPECT_EQ(m.CursorColumn(), 1);
    EXPECT_EQ(m.CursorRow(), 2);
  }
}

TEST_F(ShowInformationTest, MissingFileShowsTheFileNotFoundScreen) {
  testing::ScopedChdir here(dir_.path());
  InfoRun run = RunInformation("missing.gb");
  // A missing file is an ordinary answer with exit code 0, unlike a read that fails midway, which
  // ends with 100.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.machine->TextAt(1, 9, 34), "ERROR: File not found 'MISSING.GB'");
}

// A copier-headered file that ends inside the header fields ends with the
// run-time error report; the rows drawn so far stay.
TEST_F(ShowInformationTest, FileEndingInsideTheHeaderIsADiskReadError) {
  // The copier header is needed here: a plain image cut inside its fields would be shorter than
  // 819 bytes and be refused as no ROM before a row is drawn.
  const std::string whole = tools::WithCopierHeader(TetrisImage());
  // Taking off the 512 bytes in front gives the place in the image. 830 leaves 318, or 13Eh,
  // within the title at 134h to 143h, so only the file name row is complete. 34Ch leaves 14Ch,
  // just short of the version byte. 34Fh leaves 14Fh, so the second checksum byte is missing and
  // row 20 stays undrawn.
  const struct {
    std::size_t size;
    int last_row_drawn;
  } cases[] = {
      {830, 11},    // ends inside the title
      {0x34C, 16},  // ends before the version byte
      {0x34F, 19},  // only the high byte of the global checksum
  };
  InfoRows rows = TetrisRows();
  rows.header = "Smart Card Header";
  for (const auto& c : cases) {
    const std::string path = Put("tetris.gb", whole.substr(0, c.size));
    InfoRun run = RunInformation(path);
    EXPECT_EQ(run.exit_code, 100) << c.size;
    EXPECT_EQ(run.machine->RuntimeErrorReport().rfind("100 ", 0), 0u)
        << run.machine->RuntimeErrorReport();
    for (int row = 11; row <= 21; ++row) {
      const std::string& value = *rows.InRowOrder()[row - 11];
      const std::string shown = run.machine->TextAt(35, row, static_cast<int>(value.size()));
      if (row <= c.last_row_drawn) {
        EXPECT_EQ(shown, value) << c.size << " row " << row;
      } else {
        // Rows after the failed read must not show their value, which proves that drawing stopped
        // there and that the loop would notice a row drawn too early.
        EXPECT_NE(shown, value) << c.size << " row " << row;
      }
    }
  }
}

TEST_F(ShowInformationTest, InputStaysExactlyAsItWas) {
  const std::string image = tools::WithCopierHeader(TetrisImage());
  const std::string path = Put("keep.gb", image);
  testing::MakeReadOnly(path);
  // Taken after the file is made read-only, so that this change does not count as a difference.
  const testing::FileState before = testing::StateOf(path);

  InfoRun run = RunInformation(path);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.machine->TextAt(35, 18, 17), "Smart Card Header");

  EXPECT_EQ(testing::ReadFile(path), image);
  EXPECT_EQ(testing::StateOf(path), before);
  // The folder must hold the input alone, so the command leaves no file of its own beside it.
  EXPECT_EQ(testing::ListDirectory(dir_.path()), std::vector<std::string>{"keep.gb"});
}

}  // namespace
}  // namespace zobrix
