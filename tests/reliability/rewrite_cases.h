// The five rewriting commands as cases for the fault tests: the files each
// starts with, its arguments and keys, the file it changes and the content
// that file must end with.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rom_builder.h"
#include "support/temp_dir.h"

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
};

struct RewriteCase {
  std::string name;
  std::vector<CaseFile> files;
  std::vector<std::string> arguments;  // file names relative to the case's directory
  std::string keys;
  std::string destination;
  std::string expected;

  // Writes the files into directory.
  void Prepare(const std::string& directory) const {
    for (const CaseFile& file : files) WriteFile(directory + "/" + file.name, file.content);
  }
  // The command word, then each file argument inside directory.
  std::vector<std::string> ArgumentsIn(const std::string& directory) const {
    std::vector<std::string> result = {arguments.front()};
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      result.push_back(directory + "/" + arguments[i]);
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

// Bytes that are no ROM image: the remove command takes any file of a
// headered size.
inline std::string FillerBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 7;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

inline std::string RomOfSize(std::uint32_t size, std::uint32_t seed) {
  tools::RomRecipe recipe;
  recipe.size = size;
  recipe.fill_seed = seed;
  recipe.title = "OLD TITLE";
  return tools::BuildRom(recipe);
}

inline std::string BigEndianBytes(std::uint32_t value, int width) {
  std::string bytes;
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

// The five commands on images of about image_size bytes (the remove
// command on its largest headered size).
inline std::vector<RewriteCase> RewriteCases(std::uint32_t image_size) {
  std::vector<RewriteCase> cases;

  const std::string headered = FillerBytes(524800, 3);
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
  cases.push_back({"checksum", {{"game.gb", wrong}}, {"c", "game.gb"}, "", "game.gb", repaired});

  const std::string titled = RomOfSize(image_size, 7);
  std::string renamed = titled;
  renamed.replace(0x134, 16, "NEW             ");
  renamed[0x14D] = static_cast<char>(tools::ComputeHeaderChecksum(renamed));  // right before
  cases.push_back({"rename", {{"game.gb", titled}}, {"e", "game.gb"}, "NEW\r", "game.gb", renamed});
  return cases;
}

}  // namespace zobrix::testing
