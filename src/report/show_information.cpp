/*
 * Fills a full-screen form with the cartridge header fields of one image. ShowInformation first
 * settles the cases that end early (help, a missing file, a file that is no ROM), then draws the
 * empty form and writes the values over it, so the form has to come first. The kind found by the
 * classification goes on to DrawHeaderFields, which turns it into one shift for all header
 * offsets. Each value reaches the screen through WriteValue, whose row comes from InfoRow.
 */
#include "report/show_information.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "cartridge/header_tables.h"
#include "cartridge/rom_classification.h"
#include "report/image_classification.h"
#include "shell/command_frame.h"
#include "shell/help_pages.h"
#include "shell/image_read_faults.h"
#include "shell/program_end.h"
#include "shell/screen.h"
#include "shell/screens/screen_image.h"
#include "text/hex_digits.h"
#include "text/text_helpers.h"

namespace zobrix {

namespace {

constexpr int ValueColumn = 35;
// "$" and the two digits of the high byte fill columns 35 to 37, so the low byte follows at 38
// without a gap.
constexpr int ChecksumLowColumn = 38;

// Screen rows of the values, one per label of the form from row 11 down.
enum class InfoRow {
  // Only the first row is given and the rest count up from it to Language at 21, so a new entry in
  // the middle moves all the rows below it.
  Filename = 11,
  GameName,
  RomSize,
  RomType,
  SramSize,
  Licensee,
  Version,
  Header,
  HeaderChecksum,
  GlobalChecksum,
  Language
};

void WriteValue(Machine& machine, InfoRow row, std::string_view text, int column = ValueColumn) {
  WriteAt(machine, column, static_cast<int>(row), text, colour::LightGreen, colour::Black);
}

// The title up to and including its first zero byte among the first 15,
// else all 16 bytes; blanks fill it up to 16 characters. The zero shows as
// an empty cell, so the title looks cut there.
std::string TitleText(const std::array<std::uint8_t, TitleLength>& bytes) {
  // The search leaves out the last byte, so a zero there does not count as an end. With the first
  // zero at index 4, five bytes are kept and eleven blanks follow; the blanks also overwrite what
  // the form shows in those cells.
  const auto zero = std::find(bytes.begin(), bytes.end() - 1, 0);
  std::string title(bytes.begin(), zero == bytes.end() - 1 ? bytes.end() : zero + 1);
  title.resize(TitleLength, ' ');
  return title;
}

// The header fields are read where the classification put them; a file
// that ends inside them is a read error.
void DrawHeaderFields(Machine& machine, File& file, RomKind kind) {
  // Every read seeks for itself, so the fields can be fetched in any order. A short read throws,
  // and the values written before it stay on the screen.
  const auto read = [&file, shift = HeaderShift(kind)](std::uint32_t rom_offset,
                                                       std::uint8_t* bytes, std::uint32_t count) {
    file.Seek(rom_offset + shift);
    if (file.Read(bytes, count) != count) {
      throw IoError(DosError::DiskReadError, file.path(), FileEndsInsideHeaderReason);
    }
  };
  const auto read_byte = [&read](std::uint32_t rom_offset) {
    std::uint8_t value = 0;
    read(rom_offset, &value, 1);
    return value;
  };

  std::array<std::uint8_t, TitleLength> title{};
  read(rom_offset::Title, title.data(), TitleLength);
  // The two bytes are neighbours and come in with one read; the destination is kept until the
  // language row at the end.
  std::array<std::uint8_t, 2> destination_and_licensee{};
  read(rom_offset::Destination, destination_and_licensee.data(), 2);
  const std::uint8_t destination = destination_and_licensee[0];
  const std::string licensee_code = HexByte(destination_and_licensee[1]);
  WriteValue(machine, InfoRow::GameName, TitleText(title));

  WriteValue(machine, InfoRow::RomSize, RomSizeText(read_byte(rom_offset::RomSize)));
  WriteValue(machine, InfoRow::RomType, CartridgeTypeText(read_byte(rom_offset::CartridgeType)));
  WriteValue(machine, InfoRow::SramSize, SramSizeText(read_byte(rom_offset::SramSize)));
  WriteValue(machine, InfoRow::Licensee, LicenseeName(licensee_code));
  // The version byte is shown in decimal after a fixed "1.": 0 gives "1.0" and 10 gives "1.10".
  WriteValue(machine, InfoRow::Version, "1." + std::to_string(read_byte(rom_offset::Version)));
  WriteValue(machine, InfoRow::Header,
             kind == RomKind::WithCopierHeader ? "Smart Card Header" : "No Header");
  WriteValue(machine, InfoRow::HeaderChecksum,
             "$" + HexByte(read_byte(rom_offset::HeaderChecksum)));

  std::array<std::uint8_t, 2> global{};
  read(rom_offset::GlobalChecksum, global.data(), 2);
  // The bytes are shown in file order, high byte first: 12h 34h becomes "$12" and then "34", read
  // together as $1234.
  WriteValue(machine, InfoRow::GlobalChecksum, "$" + HexByte(global[0]));
  WriteValue(machine, InfoRow::GlobalChecksum, HexByte(global[1]), ChecksumLowColumn);

  WriteValue(machine, InfoRow::Language, LanguageText(destination));
}

}  // namespace

void ShowInformation(Session& session) {
  Machine& machine = session.machine;
  const std::string argument = session.Argument(2);
  if (AsksForHelp(argument)) ShowHelpPage(session, HelpPage::Information);
  if (!FileExists(machine, argument)) ShowFileNotFound(session, argument);
  ResetDisplay(session);

  const RomKind kind = ClassifyRom(machine, argument);
  // This is decided before the form is drawn, so the message stands alone. EndProgram does not
  // return, so the code below only sees the two ROM kinds.
  if (kind == RomKind::NotRom) {
    machine.SetColours(colour::LightGreen, colour::Black);
    machine.WriteGlyphs("File not a Gameboy ROM: " + UpperCase(argument));
    machine.SetForeground(colour::LightGrey);
    machine.WriteLine();
    EndProgram(session);
  }

  machine.SetBackground(colour::Black);
  machine.ClearScreen();
  ShowScreenImage(machine, InfoScreenImage());
  WriteValue(machine, InfoRow::Filename, UpperCase(BaseName(argument)));

  // The image is opened again here, after the classification by name, so the length checks in
  // DrawHeaderFields still matter for a file that has become shorter since.
  File file = machine.files().OpenRead(argument);
  DrawHeaderFields(machine, file, kind);
  file.Close();

  // Row 24 lies below the last value at row 21, so output after the program's end does not run
  // into the values.
  machine.MoveCursor(1, 24);
  EndProgram(session);
}

}  // namespace zobrix
