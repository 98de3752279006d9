// The names of the files a run keeps for itself, and a command whose
// arguments name one: refused before any work, on every host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/entry.h"
#include "support/rewrite_cases.h"
#include "support/shared_drive_machine.h"
#include "support/temp_dir.h"

namespace zobrix::testing {

inline const std::string Token = "0123456789abcdef";
inline const std::string LockName = "run." + Token + ".lock";
inline const std::string TokenWorkFileName = "ZOBRIX\xFF\xFF." + Token + ".$$$";
inline const std::string BareWorkFileName("ZOBRIX\xFF\xFF.$$$", 12);
inline const std::string ReservedReason = "the name is reserved for ZOBRIX's own files";

inline std::string WrongChecksumRom() {
  std::string image = RomOfSize(32768, 21);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x5A);
  return image;
}

// A command whose arguments name a file the program keeps for itself:
// arguments as given, with {dir}/ and {work}/ standing for the folders.
struct ReservedCase {
  const char* name;
  std::vector<std::string> arguments;
  // Made before the run (a file the user put there by hand, a link).
  std::function<void(const TempDir& dir, const TempDir& work)> plant;
  friend void PrintTo(const ReservedCase& c, std::ostream* out) { *out << c.name; }
};

// The marks replaced by the folders and the host's separator.
inline std::string Expand(const std::string& argument, const TempDir& dir, const TempDir& work) {
  std::string text = argument;
  for (const auto& [mark, path] : {std::pair{std::string("{dir}/"), dir.File("")},
                                   std::pair{std::string("{work}/"), work.File("")}}) {
    if (const std::size_t at = text.find(mark); at != std::string::npos) {
      text.replace(at, mark.size(), path);
    }
  }
  return text;
}

inline void PlantNothing(const TempDir&, const TempDir&) {}

// Refused before anything is read or drawn, with run-time error 5 naming
// the path; nothing is made on the work drive, the image stays as it was.
inline void ExpectRefusedBeforeAnyWork(const ReservedCase& c) {
  TempDir dir, work;
  const std::string image = WrongChecksumRom();
  WriteFile(dir.File("g.gb"), image);
  WriteFile(dir.File("fix.ips"),
            "PATCH" + BigEndianBytes(0x150, 3) + BigEndianBytes(1, 2) + "X" + "EOF");
  c.plant(dir, work);
  const std::vector<std::string> work_before = ListDirectory(work.path());
  const std::vector<std::string> dir_before = ListDirectory(dir.path());
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    arguments.push_back(Expand(argument, dir, work));
  }
  std::string reserved;
  for (const std::string& argument : arguments) {
    // A DOS path of drive C: (the test's folder may lie on C: too).
    const bool dos_path_of_c = (argument.starts_with("C:") || argument.starts_with("c:")) &&
                               !argument.starts_with(dir.path());
    if (dos_path_of_c || argument.starts_with(work.path()) || argument.ends_with("link.gb")) {
      reserved = argument;
    }
  }
  {
    SharedDriveMachine m(arguments, work.path());
    m.PushKeys("NEW\r");
    EXPECT_EQ(RunZobrix(m), 5);
    EXPECT_EQ(m.Report(), "5 " + reserved + ": " + ReservedReason);
    EXPECT_FALSE(m.taken_over()) << "something was drawn";
  }
  EXPECT_EQ(ListDirectory(work.path()), work_before);
  EXPECT_EQ(ListDirectory(dir.path()), dir_before);
  EXPECT_EQ(ReadFile(dir.File("g.gb")), image);
}

}  // namespace zobrix::testing
