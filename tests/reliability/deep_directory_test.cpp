// Every command from a working directory whose path is longer than the
// host's 4,096-byte path limit: in-process and on the real binary, with the
// files named relative to it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

// The tests run the rewriting, information and listing commands in a directory too deep to be
// named by one absolute path, so the files have to be reached by relative names.
// DeepWorkingDirectory moves the whole process there, and both the in-process runs and the started
// programs depend on it being alive. It must be declared after the TempDir it builds in, so that
// its chain is removed first. DeepCases supplies the rewriting commands, each prepared in ".", run
// and compared with its expected bytes.
constexpr std::size_t PathLimit = 4096;

// A chain of directories below base, made and entered one relative step at
// a time, whose path is longer than min_length; the process works in the
// deepest one while this lives. Removed again by relative steps (no path
// to it could be named whole).
class DeepWorkingDirectory {
 public:
  // The old working directory is kept as an open descriptor, so the way back needs no path. The
  // checks are EXPECT because gtest's fatal assertions cannot be used in a constructor.
  DeepWorkingDirectory(const std::string& base, std::size_t min_length)
      : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(::chdir(base.c_str()), 0);
    std::size_t length = base.size();
    // Each level adds 201 bytes, the name and a slash. From a base of 20 bytes, 20 levels reach
    // 4040, not yet past 4096, and the 21st makes 4241.
    while (length <= min_length) {
      EXPECT_EQ(::mkdir(Name.c_str(), 0700), 0);
      EXPECT_EQ(::chdir(Name.c_str()), 0);
      length += Name.size() + 1;
      ++depth_;
    }
    length_ = length;
  }
  ~DeepWorkingDirectory() {
    // Works from the deepest level up: rmdir takes only an empty directory, so the files go first,
    // then the process steps out and removes the level it left. After depth_ steps it stands in
    // base, which is not removed here.
    for (int level = 0; level < depth_; ++level) {
      RemoveFilesHere();
      [[maybe_unused]] int up = ::chdir("..");
      ::rmdir(Name.c_str());
    }
    [[maybe_unused]] int back = ::fchdir(previous_);
    ::close(previous_);
  }
  DeepWorkingDirectory(const DeepWorkingDirectory&) = delete;
  DeepWorkingDirectory& operator=(const DeepWorkingDirectory&) = delete;

  std::size_t length() const { return length_; }

 private:
  static void RemoveFilesHere() {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
      // Skips "." and "..", which are directories. Where the file system gives no type, unlinkat
      // without flags still refuses a directory.
      if (entry->d_type != DT_DIR) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
  }

  // One relative step stays short enough for a file name, while a few of them add up to a long
  // path.
  inline static const std::string Name = std::string(200, 'd');
  int previous_;
  int depth_ = 0;
  std::size_t length_ = 0;
};

// Serves the failure messages only. getcwd fails if the path does not fit, hence a buffer far
// larger than PathLimit and a word to fall back on.
std::string CurrentDirectoryLength() {
  std::vector<char> buffer(65536);
  return ::getcwd(buffer.data(), buffer.size()) ? std::to_string(std::string(buffer.data()).size())
                                                : "unknown";
}

// The rewriting commands, with the output-file forms of c and p.
std::vector<RewriteCase> DeepCases() {
  std::vector<RewriteCase> cases = RewriteCases(65536);
  // Loops over a copy, because push_back on cases can move its elements and leave c dangling.
  for (const RewriteCase& c : std::vector<RewriteCase>(cases)) {
    if (c.arguments.front() != "c" && c.arguments.front() != "p") continue;
    RewriteCase with_output = c;
    with_output.name += "_output";
    with_output.arguments.push_back("out.gb");
    // The result is now expected in the output file, so the comparison has to look there and not
    // at the input.
    with_output.destination = "out.gb";
    cases.push_back(with_output);
  }
  return cases;
}

TEST(ReliabilityDeepDirectoryTest, EveryCommandWorksInProcess) {
  TempDir base;
  const DeepWorkingDirectory deep(base.path(), PathLimit);
  // Guards the premise: with a shorter path the commands could pass without meeting the limit.
  ASSERT_GT(deep.length(), PathLimit) << CurrentDirectoryLength();
  for (const RewriteCase& c : DeepCases()) {
    c.Prepare(".");
    TestMachine m(c.arguments);
    // Keys are queued before the run, since RunZobrix returns only when the command has ended.
    m.PushKeys(c.keys);
    EXPECT_EQ(RunZobrix(m), 0) << c.name << ": " << m.RuntimeErrorReport();
    EXPECT_TRUE(SameBytes(ReadFile(c.destination), c.expected)) << c.name;
    ::unlink("out.gb");
  }
  WriteFile("game.gb", RomOfSize(32768, 9));
  TestMachine info({"i", "game.gb"});
  EXPECT_EQ(RunZobrix(info), 0) << info.RuntimeErrorReport();
  bool title_shown = false;
  // Screen rows count from 1, and the title may stand in any of the 25.
  for (int row = 1; row <= 25; ++row) {
    title_shown = title_shown || info.RowText(row).find("OLD TITLE") != std::string::npos;
  }
  EXPECT_TRUE(title_shown);
  TestMachine listing({"l", "."});
  listing.PushKeys("F");
  EXPECT_EQ(RunZobrix(listing), 0) << listing.RuntimeErrorReport();
  // The listing lands in the working directory, so it too is read back by its relative name.
  EXPECT_NE(ReadFile("ZOBLIST.DOC").find("OLD TITLE"), std::string::npos);
}

TEST(ReliabilityDeepDirectoryTest, EveryCommandWorksOnTheRealBinary) {
  TempDir base;
  // Lies outside the deep chain, so the state folder keeps a path of ordinary length.
  TempDir state_home;
  const DeepWorkingDirectory deep(base.path(), PathLimit);
  ASSERT_GT(deep.length(), PathLimit) << CurrentDirectoryLength();
  for (const RewriteCase& c : DeepCases()) {
    c.Prepare(".");
    ProgramOptions options;
    options.arguments = c.arguments;
    options.state_home = state_home.path();
    options.keys = c.keys;
    const ProgramResult result = RunProgram(options);  // in this working directory
    EXPECT_TRUE(result.exited && result.exit_code == 0) << c.name << ": " << result.errors;
    // An exit code of 0 is not enough; the program must not have written an error message either.
    EXPECT_EQ(result.errors, "") << c.name;
    EXPECT_TRUE(SameBytes(ReadFile(c.destination), c.expected)) << c.name;
    ::unlink("out.gb");
  }
  WriteFile("game.gb", RomOfSize(32768, 9));
  ProgramOptions info;
  info.arguments = {"i", "game.gb"};
  info.state_home = state_home.path();
  const ProgramResult shown = RunProgram(info);
  EXPECT_TRUE(shown.exited && shown.exit_code == 0) << shown.errors;
  // Searches the program's captured output, as there is no TestMachine here whose rows could be
  // read.
  EXPECT_NE(shown.output.find("OLD TITLE"), std::string::npos);
  ProgramOptions listing;
  listing.arguments = {"l", "."};
  listing.state_home = state_home.path();
  listing.keys = "F";
  const ProgramResult listed = RunProgram(listing);
  EXPECT_TRUE(listed.exited && listed.exit_code == 0) << listed.errors;
  EXPECT_NE(ReadFile("ZOBLIST.DOC").find("OLD TITLE"), std::string::npos);
}

}  // namespace
}  // namespace zobrix::testing
