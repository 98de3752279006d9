// The listing command's test fixture: a current directory for the listing,
// a directory of files to list, and readers of the listing's lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "support/listing_lines.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::testing {

inline constexpr char ListingName[] = "ZOBLIST.DOC";
inline constexpr char SearchingLabel[] = "Searching for Gameboy ROMS";
inline constexpr char WritingLabel[] = "Writing Gameboy Files";
inline constexpr std::uint8_t LightGreenOnBlack = 0x0A;

inline std::string JoinLines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline const std::string Hyphens77(77, '-');

class CreateListingTest : public ::testing::Test {
 protected:
  // Five files, two of them images, in this search order.
  void PutFiveFilesTwoImages() {
    PutFile("A.TXT", std::string(1000, 'a'));
    PutFile("B.GB", TitledRom("B", 32768, 0x01));
    PutFile("C.TXT", std::string(1000, 'c'));
    PutFile("D.GB", TitledRom("D", 32768, 0x01));
    PutFile("E.TXT", std::string(1000, 'e'));
  }
  std::string ListingPath() const { return cwd_.File(ListingName); }
  std::vector<std::string> ListingLines() const { return TextLines(ReadFile(ListingPath())); }
  // The drive of the current directory, where the listing is written: C:
  // on POSIX, the folder's own drive letter on Windows.
  char CurrentDriveLetter() const {
#if defined(_WIN32)
    return cwd_.path()[0];
#else
    return 'C';
#endif
  }
  void PutFile(const std::string& name, const std::string& bytes) {
    WriteFile(roms_.File(name), bytes);
  }

  TempDir cwd_;
  ScopedChdir in_cwd_{cwd_.path()};
  TempDir roms_;
};

}  // namespace zobrix::testing
