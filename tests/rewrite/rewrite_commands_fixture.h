// The rewriting commands that take one input, as the shared tests run
// them: each command's case on an input of 64 KiB in one file named
// game.gb, prepared in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "rewrite/rewrite_fixture.h"
#include "support/rewrite_cases.h"

namespace zobrix::testing {

// A command of the shared table and what it shares with the others.
struct SharedCommand {
  const char* name;  // of its case in RewriteCases
  // The mode the input gets in the CD-ROM tests (0: as created): a
  // read-only one shows that the attributes cleared for the replacement are
  // put back.
  std::uint32_t cdrom_input_mode;
  friend void PrintTo(const SharedCommand& command, std::ostream* out) { *out << command.name; }
};

inline const SharedCommand Remove{"remove", 0444};
inline const SharedCommand Add{"add", 0444};
inline const SharedCommand Checksum{"checksum", 0};
inline const SharedCommand Rename{"rename", 0};

// The command's case on an input of 64 KiB (the remove command's of
// 64 KiB and the header), in one file named game.gb.
inline RewriteCase CaseOf(const SharedCommand& command) {
  RewriteCase c = RewriteCaseNamed(RewriteCases(65536, 66048), command.name);
  EXPECT_EQ(c.files.size(), 1u);
  EXPECT_EQ(c.destination, c.files.front().name);
  return c;
}

inline std::string CommandName(const ::testing::TestParamInfo<SharedCommand>& info) {
  return info.param.name;
}

class RewriteCommandsTest : public ::testing::TestWithParam<SharedCommand> {
 protected:
  RewriteCase Prepared(std::uint32_t mode) {
    RewriteCase c = CaseOf(GetParam());
    c.files.front().mode = mode;
    c.Prepare(dir_.path());
    return c;
  }
  std::string Input(const RewriteCase& c) const { return dir_.File(c.destination); }

  TempDir dir_;
};

}  // namespace zobrix::testing
