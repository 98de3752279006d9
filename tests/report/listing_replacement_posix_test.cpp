// The listing's replacement on the POSIX host, with faked system calls: a
// listing that fails at any point (a full disk at a chosen byte, a failing
// flush or rename, memory running out) leaves the older ZOBLIST.DOC byte
// for byte, and nothing beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "support/failing_sys_calls.h"
#include "support/file_mode.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

using Call = FailingSysCalls::Call;

using namespace std::string_literals;

const std::string OldListing = "an older listing\r\n\x00\xFF kept byte for byte\r\n"s;

struct ListingFault {
  const char* name;
  // Plans the failure on the seam, or on the page (memory).
  std::function<void(FailingSysCalls& sys, TestMachine& m)> plan;
  int exit_code;
};

// Throws out of memory once the page shows the label.
void RunOutOfMemoryAt(TestMachine& m, const std::string& label) {
  m.WatchPage([&m, label] {
    if (m.TextAt(5, 11, static_cast<int>(label.size())) == label) throw std::bad_alloc();
  });
}

std::vector<ListingFault> ListingFaults() {
  // The listing's head is 488 bytes, each row 77: 300 falls in the head,
  // 600 in the second row, 900 in the footer of three rows.
  return {
      {"DiskFullInTheHead",
       [](FailingSysCalls& sys, TestMachine&) {
         sys.ShortenNthWrite(1, 300);
         sys.FailNth(Call::Write, 2, ENOSPC);
       },
       101},
      {"DiskFullInARow",
       [](FailingSysCalls& sys, TestMachine&) {
         sys.ShortenNthWrite(1, 600);
         sys.FailNth(Call::Write, 2, ENOSPC);
       },
       101},
      {"DiskFullInTheFooter",
       [](FailingSysCalls& sys, TestMachine&) {
         sys.ShortenNthWrite(1, 900);
         sys.FailNth(Call::Write, 2, ENOSPC);
       },
       101},
      {"WriteError", [](FailingSysCalls& sys, TestMachine&) { sys.FailNth(Call::Write, 1, EIO); },
       101},
      {"FlushFails", [](FailingSysCalls& sys, TestMachine&) { sys.FailNth(Call::Fsync, 1, EIO); },
       101},
      {"RenameFails", [](FailingSysCalls& sys, TestMachine&) { sys.FailNth(Call::Rename, 1, EIO); },
       101},
      {"LinkFails", [](FailingSysCalls& sys, TestMachine&) { sys.FailNth(Call::LinkAt, 1, EIO); },
       101},
      {"OutOfMemoryWhileSearching",
       [](FailingSysCalls&, TestMachine& m) { RunOutOfMemoryAt(m, "Searching for Gameboy ROMS"); },
       70},
      {"OutOfMemoryWhileWriting",
       [](FailingSysCalls&, TestMachine& m) { RunOutOfMemoryAt(m, "Writing Gameboy Files"); }, 70},
  };
}

struct ListingFaultCase {
  ListingFault fault;
  bool without_tmpfile;
  friend void PrintTo(const ListingFaultCase& c, std::ostream* out) {
    *out << c.fault.name << (c.without_tmpfile ? " without O_TMPFILE" : "");
  }
};

class ListingFaultTest : public ::testing::TestWithParam<ListingFaultCase> {};

TEST_P(ListingFaultTest, LeavesTheOlderListingAsItWas) {
  const ListingFaultCase& c = GetParam();
  TempDir cwd, roms;
  ScopedChdir here(cwd.path());
  WriteFile(cwd.File("ZOBLIST.DOC"), OldListing);
  ASSERT_EQ(::chmod(cwd.File("ZOBLIST.DOC").c_str(), 0640), 0);
  for (const char* name : {"A.GB", "B.GB", "C.GB"}) WriteFile(roms.File(name), TitledRom(name));

  FailingSysCalls sys;
  if (c.without_tmpfile) sys.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
  TestMachine m({"l", roms.path()}, sys);
  m.PushKeys("F");
  c.fault.plan(sys, m);
  EXPECT_EQ(RunZobrix(m), c.fault.exit_code) << m.RuntimeErrorReport();
  EXPECT_EQ(ReadFile(cwd.File("ZOBLIST.DOC")), OldListing);
  EXPECT_EQ(FileMode(cwd.File("ZOBLIST.DOC")), 0640u);
  EXPECT_EQ(ListDirectory(cwd.path()), std::vector<std::string>{"ZOBLIST.DOC"});
}

std::vector<ListingFaultCase> ListingFaultCases() {
  std::vector<ListingFaultCase> cases;
  for (const ListingFault& fault : ListingFaults()) {
    // Without O_TMPFILE no link is made.
    if (std::string(fault.name) != "LinkFails") cases.push_back({fault, true});
    cases.push_back({fault, false});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, ListingFaultTest, ::testing::ValuesIn(ListingFaultCases()),
                         [](const auto& info) {
                           return std::string(info.param.fault.name) +
                                  (info.param.without_tmpfile ? "WithoutTmpfile" : "");
                         });

}  // namespace
}  // namespace zobrix::testing
