// Tests of the remove command (r) on a file name that only POSIX allows.
#include <gtest/gtest.h>

#include "rewrite/rewrite_fixture.h"

namespace zobrix::testing {
namespace {

// "?" is the help switch, also when a file has that name.
TEST(RewriteRemoveTest, HelpSwitchChangesNothing) {
  TempDir dir;
  WriteFile(dir.File("?"), PatternBytes(33280));
  TestMachine m({"R", "?"});
  ScopedChdir in_dir(dir.path());
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(dir.File("?")), PatternBytes(33280));
}

}  // namespace
}  // namespace zobrix::testing
