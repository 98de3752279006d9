// The five rewriting commands as cases for the fault, safety and host
// tests: the files each starts with, its arguments and keys, the file it
// changes and the content that file must end with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rom_builder.h"
#include "support/file_protection.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include "support/file_mode.h"
#endif

namespace zobrix::testing {

// Compares file contents without printing megabytes of bytes: the sizes
// and the first offset where they differ.
inline ::testing::AssertionResult SameBytes(const std::string& actual,
                                            const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first difference at offset " << at;
}

struct CaseFile {
  std::string name;
  std::string content;
  // The permission bits it gets (on Windows the read-only attribute when
  // they let nobody write); 0 leaves those it is created with.
  std::uint32_t mode = 0;
};

struct RewriteCase {
  std::string name;
  std::vector<CaseFile> files;
  std::vector<std::string> arguments;  // file names relative to the case's directory
  std::string keys;
  std::string destination;
  std::string expected;
  // The destination's permission bits stay as they were, after any run;
  // the checksum command sets its input's attributes by rules of its own.
  bool keeps_mode = true;

  // Writes the files into directory, a file of the same name written over
  // whatever its mode.
  void Prepare(const std::string& directory) const {
    for (const CaseFile& file : files) {
      const std::string path = directory + PathSeparator + file.name;
      if (file.mode != 0 && PathExists(path)) SetFileProtection(path, 0600);
      WriteFile(path, file.content);
      if (file.mode != 0) SetFileProtection(path, file.mode);
    }
  }
  // The command word, then each file argument inside directory.
  std::vector<std::string> ArgumentsIn(const std::string& directory) const {
    std::vector<std::string> result = {arguments.front()};
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      result.push_back(directory + PathSeparator + arguments[i]);
    }
    return result;
  }
  const std::string& OldContent() const {
    for (const CaseFile& file : files) {
      if (file.name == destination) return file.content;
    }
    static const std::string none;
    return none;
  }
};

inline std::string RomOfSize(std::uint32_t size, std::uint32_t seed) {
  tools::RomRecipe recipe;
  recipe.size = size;
  recipe.fill_seed = seed;
  recipe.title = "OLD TITLE";
  return tools::BuildRom(recipe);
}

// The largest file the remove command takes: 4 MBit and the header.
constexpr std::uint32_t LargestHeaderedSize = 524800;

// The five commands on images of image_size bytes, the remove command on
// a file of headered_size bytes (by default its largest).
inline std::vector<RewriteCase> RewriteCases(std::uint32_t image_size,
                                             std::uint32_t headered_size = LargestHeaderedSize) {
  std::vector<RewriteCase> cases;

  const std::string headered = PatternBytes(headered_size, 3);
  cases.push_back(
      {"remove", {{"game.gb", headered}}, {"r", "game.gb"}, "", "game.gb", headered.substr(512)});

  const std::string plain = RomOfSize(image_size, 4);
  cases.push_back({"add",
                   {{"game.gb", plain}},
                   {"a", "game.gb"},
                   "",
                   "game.gb",
                   tools::WithCopierHeader(plain)});

  // A data record in the header, a run in the middle, data appended at the end.
  const std::string rom = RomOfSize(image_size, 5);
  const std::string patch = "PATCH" + BigEndianBytes(0x150, 3) + BigEndianBytes(7, 2) + "PATCHED" +
                            BigEndianBytes(image_size / 2, 3) + BigEndianBytes(0, 2) +
                            BigEndianBytes(300, 2) + "\x5A" + BigEndianBytes(image_size, 3) +
                            BigEndianBytes(4, 2) + "TAIL" + "EOF";
  std::string patched = rom;
  patched.replace(0x150, 7, "PATCHED");
  patched.replace(image_size / 2, 300, std::string(300, '\x5A'));
  patched += "TAIL";
  cases.push_back({"ips_patch",
                   {{"fix.ips", patch}, {"game.gb", rom}},
                   {"p", "fix.ips", "game.gb"},
                   "",
                   "game.gb",
                   patched});

  std::string wrong = RomOfSize(image_size, 6);
  wrong[0x14E] = static_cast<char>(wrong[0x14E] ^ 0x5A);
  std::string repaired = wrong;
  const std::uint16_t sum = tools::ComputeGlobalChecksum(wrong);
  repaired[0x14E] = static_cast<char>(sum >> 8);
  repaired[0x14F] = static_cast<char>(sum & 0xFF);
  cases.push_back(
      {"checksum", {{"game.gb", wrong}}, {"c", "game.gb"}, "", "game.gb", repaired, false});

  const std::string titled = RomOfSize(image_size, 7);
  std::string renamed = titled;
  renamed.replace(0x134, 16, "NEW             ");
  renamed[0x14D] = static_cast<char>(tools::ComputeHeaderChecksum(renamed));  // right before
  cases.push_back({"rename", {{"game.gb", titled}}, {"e", "game.gb"}, "NEW\r", "game.gb", renamed});
  return cases;
}

// The case of that name; the tables hold every name they are asked for.
inline RewriteCase RewriteCaseNamed(const std::vector<RewriteCase>& cases,
                                    const std::string& name) {
  for (const RewriteCase& c : cases) {
    if (c.name == name) return c;
  }
  ADD_FAILURE() << "no rewrite case " << name;
  return {};
}

// The line a successful run of the case's command shows.
inline std::string SuccessText(const RewriteCase& c) {
  const std::string& word = c.arguments.front();
  if (word == "r") return "Smart Card Header successfully removed";
  if (word == "a") return "Smart Card Header added successfully";
  if (word == "p") return "Gameboy ROM sucessfully patched";
  if (word == "c") return "Checksum Correctted!";
  if (word == "e") return "ROM title renamed";
  ADD_FAILURE() << "no success text for " << word;
  return {};
}

// The five commands on small images, and the same runs on inputs of other
// modes and with an output that exists: the runs whose every system call
// the safety tests make fail in turn.
inline std::vector<RewriteCase> RewriteCasesWithVariants() {
  std::vector<RewriteCase> cases = RewriteCases(32768, 33280);
  // An output from an earlier run, long enough for another process to
  // change it at 4 KiB.
  const std::string older_output = PatternBytes(40000, 13);
  RewriteCase remove_read_only = RewriteCaseNamed(cases, "remove");
  remove_read_only.name = "remove_read_only";
  remove_read_only.files[0].mode = 0444;
  RewriteCase add_read_only = RewriteCaseNamed(cases, "add");
  add_read_only.name = "add_read_only";
  add_read_only.files[0].mode = 0440;
  RewriteCase checksum_output = RewriteCaseNamed(cases, "checksum");
  checksum_output.name = "checksum_output";
  checksum_output.files.push_back({"out.gb", older_output, 0640});
  checksum_output.arguments.push_back("out.gb");
  checksum_output.destination = "out.gb";
  checksum_output.keeps_mode = true;
  RewriteCase patch_output = RewriteCaseNamed(cases, "ips_patch");
  patch_output.name = "ips_patch_output";
  patch_output.files.push_back({"out.gb", older_output, 0640});
  patch_output.arguments.push_back("out.gb");
  patch_output.destination = "out.gb";
  RewriteCase rename_shared = RewriteCaseNamed(cases, "rename");
  rename_shared.name = "rename_world_readable";
  rename_shared.files[0].mode = 0604;
  cases.insert(cases.end(),
               {remove_read_only, add_read_only, checksum_output, patch_output, rename_shared});
  return cases;
}

}  // namespace zobrix::testing
