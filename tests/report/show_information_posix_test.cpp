// The information command on the POSIX host alone: a read error, made by
// faked system calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "report/show_information_fixture.h"
#include "support/failing_sys_calls.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

using namespace info_screen_test;

TEST_F(ShowInformationTest, ReadErrorIsReportedAndTheDrawnRowsStay) {
  const std::string path = Put("tetris.gb", TetrisImage());
  // One read for the classification, then the title read fails.
  testing::FailingSysCalls sys;
  sys.FailNth(testing::FailingSysCalls::Call::Read, 2, EIO);
  TestMachine m({"i", path}, sys);
  EXPECT_EQ(RunZobrix(m), 100);
  EXPECT_EQ(m.RuntimeErrorReport().rfind("100 ", 0), 0u) << m.RuntimeErrorReport();
  EXPECT_EQ(m.TextAt(35, 11, 9), "TETRIS.GB");
  EXPECT_NE(m.TextAt(35, 12, 6), "TETRIS");
  EXPECT_EQ(testing::ReadFile(path), TetrisImage());
}

}  // namespace
}  // namespace zobrix
