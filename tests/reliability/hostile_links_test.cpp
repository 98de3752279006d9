// Symbolic links where the program writes: planted in the work drive under
// the names of work files and locks, named as the file to change or as the
// output, and under the listing file's name. The program never writes or
// deletes through a link it did not mean to follow, and nothing is lost.
// In-process on the test machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/posix/sys_calls.h"
#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "support/file_mode.h"
#include "support/listing_lines.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

// Symbolic links planted in the work drive under the names of work files
// and locks: the program never writes or deletes through them.
TEST(ReliabilitySymlinkTest, LinksPlantedInTheWorkDriveNeverReachTheirTargets) {
  for (const RewriteCase& c : RewriteCases(65536)) {
    TempDir dir, outside;
    c.Prepare(dir.path());
    const std::string victim = outside.File("victim.gb");
    WriteFile(victim, "precious");
    const mode_t victim_mode = FileMode(victim);
    TestMachine m(c.ArgumentsIn(dir.path()));
    m.PushKeys(c.keys);
    const std::string work = m.WorkDirectory();
    const std::string dead_token = "0123456789abcdef";
    for (const std::string& name :
         {std::string("ZOBRIX\xFF\xFF.$$$"), "ZOBRIX\xFF\xFF." + dead_token + ".$$$",
          "run." + dead_token + ".lock", std::string("ZOBRIX\xFF\xFF.fedcba9876543210.$$$")}) {
      ASSERT_EQ(::symlink(victim.c_str(), (work + "/" + name).c_str()), 0);
    }
    EXPECT_EQ(RunZobrix(m), 0) << c.name << ": " << m.RuntimeErrorReport();
    EXPECT_TRUE(SameBytes(ReadFile(dir.File(c.destination)), c.expected)) << c.name;
    EXPECT_EQ(ReadFile(victim), "precious") << c.name;
    EXPECT_EQ(FileMode(victim), victim_mode) << c.name;
    EXPECT_EQ(ListDirectory(outside.path()), std::vector<std::string>{"victim.gb"});
  }
}

// A symbolic link named as the file to change: the file it points to is
// replaced in its own directory, the link stays as it is.
TEST(ReliabilitySymlinkTest, LinkAsDestinationReplacesTheFileItPointsTo) {
  for (const RewriteCase& c : RewriteCases(65536)) {
    TempDir dir, real;
    c.Prepare(dir.path());
    const std::string target = real.File("target.gb");
    ::rename(dir.File(c.destination).c_str(), target.c_str());
    ASSERT_EQ(::symlink(target.c_str(), dir.File(c.destination).c_str()), 0);
    TestMachine m(c.ArgumentsIn(dir.path()));
    m.PushKeys(c.keys);
    EXPECT_EQ(RunZobrix(m), 0) << c.name << ": " << m.RuntimeErrorReport();
    struct stat link {};
    ASSERT_EQ(::lstat(dir.File(c.destination).c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << c.name << ": the link was replaced";
    EXPECT_TRUE(SameBytes(ReadFile(target), c.expected)) << c.name;
    EXPECT_EQ(ListDirectory(real.path()), std::vector<std::string>{"target.gb"}) << c.name;
  }
}

struct BadOutputLink {
  const char* name;
  std::function<void(const std::string& link, const TempDir& dir)> make;
  std::vector<const char*> commands = {"p", "c"};
};

const BadOutputLink BadOutputLinks[] = {
    {"LinkLoop",
     [](const std::string& link, const TempDir& dir) {
       ::symlink(dir.File("loop-b").c_str(), link.c_str());
       ::symlink(link.c_str(), dir.File("loop-b").c_str());
     }},
    {"LinkToADirectory",
     [](const std::string& link, const TempDir& dir) {
       ::mkdir(dir.File("folder").c_str(), 0755);
       ::symlink(dir.File("folder").c_str(), link.c_str());
     }},
    {"LinkToADevice",
     [](const std::string& link, const TempDir&) { ::symlink("/dev/null", link.c_str()); }},
    {"LinkToAReadOnlyFile",
     [](const std::string& link, const TempDir& dir) {
       WriteFile(dir.File("sealed.gb"), "sealed");
       ::chmod(dir.File("sealed.gb").c_str(), 0444);
       ::symlink(dir.File("sealed.gb").c_str(), link.c_str());
     },
     // The IPS command clears its target's attributes before it writes, as
     // defined; the checksum repair leaves a read-only target alone.
     {"c"}},
};

void PrintTo(const BadOutputLink& link, std::ostream* out) {
  *out << link.name;
}

class BadOutputLinkTest : public ::testing::TestWithParam<BadOutputLink> {};

// An output link that cannot lead to a file to replace: the commit is
// refused with the run-time error report; the input and everything the
// link leads to stay as they were.
TEST_P(BadOutputLinkTest, IsRefusedAndNothingChanges) {
  for (const char* command : GetParam().commands) {
    TempDir dir;
    std::string image = TitledRom("OUTPUT");
    const std::string good = image;
    image[0x14E] = static_cast<char>(image[0x14E] ^ 0x01);
    WriteFile(dir.File("game.gb"), command[0] == 'c' ? image : good);
    WriteFile(dir.File("fix.ips"),
              std::string("PATCH") + '\0' + '\x01' + '\x50' + '\0' + '\x01' + "zEOF");
    const std::string link = dir.File("out.gb");
    GetParam().make(link, dir);
    std::vector<std::string> before = ListDirectory(dir.path());
    std::vector<std::string> arguments = {command};
    if (command[0] == 'p') arguments.push_back(dir.File("fix.ips"));
    arguments.push_back(dir.File("game.gb"));
    arguments.push_back(link);
    TestMachine m(arguments);
    const int exit_code = RunZobrix(m);
    EXPECT_NE(exit_code, 0) << command;
    EXPECT_NE(m.RuntimeErrorReport(), "") << command;
    EXPECT_TRUE(SameBytes(ReadFile(dir.File("game.gb")), command[0] == 'c' ? image : good))
        << command;
    EXPECT_EQ(ListDirectory(dir.path()), before) << command;
    if (PathExists(dir.File("sealed.gb"))) {
      ::chmod(dir.File("sealed.gb").c_str(), 0644);
      EXPECT_TRUE(SameBytes(ReadFile(dir.File("sealed.gb")), "sealed"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ReliabilityHostileFiles, BadOutputLinkTest,
                         ::testing::ValuesIn(BadOutputLinks),
                         [](const ::testing::TestParamInfo<BadOutputLink>& info) {
                           return std::string(info.param.name);
                         });

// The listing file is the program's own; a link planted under its name
// must not make the listing overwrite the file the link points to.
TEST(ReliabilitySymlinkTest, ListingDoesNotWriteThroughALinkNamedLikeTheListingFile) {
  TempDir dir, outside;
  const std::string roms = dir.File("roms");
  ::mkdir(roms.c_str(), 0755);
  WriteFile(roms + "/a.gb", TitledRom("LINKED"));
  const std::string victim = outside.File("notes.txt");
  WriteFile(victim, "my notes");
  ASSERT_EQ(::symlink(victim.c_str(), dir.File("ZOBLIST.DOC").c_str()), 0);
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms});
  m.PushKeys("F");
  EXPECT_EQ(RunZobrix(m), 0);
  EXPECT_EQ(ReadFile(victim), "my notes");
}

}  // namespace
}  // namespace zobrix::testing
