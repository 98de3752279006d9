// Runs of the real binary at the same time on one file: twenty mixed
// a, r, e, c and p runs, repeated. The runs take turns, so the file always
// ends as a chain of whole images (never torn, never with two headers or a
// cut-off image), and what every run showed and exited with agrees with
// the file it left. And a title edit whose file another process changes
// while the editor waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file.h"
#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

constexpr std::uint32_t ImageSize = 512 * 1024;  // behind a header: a size the remove takes
constexpr int Rounds = 10;

constexpr std::size_t TitleOffset = 0x134;
constexpr std::size_t HeaderChecksumOffset = 0x14D;
constexpr std::size_t ChecksumOffset = 0x14E;
constexpr std::size_t PatchOffset = 0x200;
const std::string PatchBytes = "PATCHED";
const std::string NewTitle = "X               ";

// What one kind of run may show when it ends with 0: its success, or its
// refusal of an image it does not take.
struct RunKind {
  const char* word;
  int count;
  const char* success;
  const char* refusal;
};

const std::array<RunKind, 5> RunKinds = {{
    {"a", 5, "Smart Card Header added successfully", "Smart Card Header already exists"},
    {"r", 5, "Smart Card Header successfully removed", "No Smart Card Header Found"},
    {"e", 3, "ROM title renamed", nullptr},
    {"c", 4, "Checksum Correctted!", "Checksum Correct!"},
    {"p", 3, "Gameboy ROM sucessfully patched", "is not a Gameboy ROM!"},
}};

std::string StartImage() {
  std::string image = RomOfSize(ImageSize, 31);
  image[ChecksumOffset] = static_cast<char>(image[ChecksumOffset] ^ 0x5A);
  return image;
}

std::string Patch() {
  return "PATCH" + BigEndianBytes(PatchOffset, 3) +
         BigEndianBytes(static_cast<std::uint32_t>(PatchBytes.size()), 2) + PatchBytes + "EOF";
}

// The plain image with the title and patch as given and the checksum
// bytes that were stored.
std::string Variant(const std::string& start, bool renamed, bool patched) {
  std::string image = start;
  if (renamed) {
    // A right header checksum stays right across the rename.
    const bool right = static_cast<std::uint8_t>(image[HeaderChecksumOffset]) ==
                       tools::ComputeHeaderChecksum(image);
    image.replace(TitleOffset, NewTitle.size(), NewTitle);
    if (right) image[HeaderChecksumOffset] = static_cast<char>(tools::ComputeHeaderChecksum(image));
  }
  if (patched) image.replace(PatchOffset, PatchBytes.size(), PatchBytes);
  return image;
}

std::string ChecksumBytes(const std::string& image) {
  const std::uint16_t sum = tools::ComputeGlobalChecksum(image);
  return {static_cast<char>(sum >> 8), static_cast<char>(sum & 0xFF)};
}

// What a whole image the runs can have left says about them.
struct Reading {
  bool whole = false;
  bool headered = false;
  bool renamed = false;
  bool patched = false;
  bool checksum_rewritten = false;
};

Reading ReadFinalImage(const std::string& file, const std::string& start) {
  Reading reading;
  std::string plain = file;
  if (file.size() == ImageSize + 512) {
    std::string header(512, '\0');
    header[0] = 0x40;
    if (file.compare(0, 512, header) != 0) return reading;
    reading.headered = true;
    plain = file.substr(512);
  } else if (file.size() != ImageSize) {
    return reading;
  }
  reading.renamed = plain.compare(TitleOffset, NewTitle.size(), NewTitle) == 0;
  reading.patched = plain.compare(PatchOffset, PatchBytes.size(), PatchBytes) == 0;
  const std::string stored = plain.substr(ChecksumOffset, 2);
  std::string expected = Variant(start, reading.renamed, reading.patched);
  reading.checksum_rewritten = stored != expected.substr(ChecksumOffset, 2);
  // A rewritten checksum is the right one for one of the images a run can
  // have summed.
  bool known_checksum = !reading.checksum_rewritten;
  for (const bool renamed : {false, true}) {
    for (const bool patched : {false, true}) {
      known_checksum = known_checksum || stored == ChecksumBytes(Variant(start, renamed, patched));
    }
  }
  expected.replace(ChecksumOffset, 2, stored);
  reading.whole = known_checksum && plain == expected;
  return reading;
}

// Starts the runs on game.gb in dir, interleaved: a r e c p a r e c p ...
void StartRuns(const TempDir& dir, const std::string& state_home,
               std::vector<const RunKind*>& kinds,
               std::vector<std::unique_ptr<RunningProgram>>& programs) {
  const std::string path = dir.File("game.gb");
  for (int i = 0; i < 5; ++i) {
    for (const RunKind& kind : RunKinds) {
      if (i >= kind.count) continue;
      const std::string word = kind.word;
      ProgramOptions options;
      options.arguments = word == "p" ? std::vector<std::string>{"p", dir.File("fix.ips"), path}
                                      : std::vector<std::string>{word, path};
      options.state_home = state_home;
      if (word == "e") options.keys = "X\r";
      kinds.push_back(&kind);
      programs.push_back(std::make_unique<RunningProgram>(options));
    }
  }
}

bool Shows(const ProgramResult& result, const char* text) {
  return text != nullptr && result.output.find(text) != std::string::npos;
}

TEST(ReliabilityConcurrentRunsTest, MixedRunsOnOneFileTakeTurnsAndSayWhatTheyDid) {
  const std::string start = StartImage();
  for (int round = 0; round < Rounds; ++round) {
    TempDir dir;
    TempDir state_home;
    const std::string path = dir.File("game.gb");
    WriteFile(path, start);
    WriteFile(dir.File("fix.ips"), Patch());

    std::vector<const RunKind*> kinds;
    std::vector<std::unique_ptr<RunningProgram>> programs;
    StartRuns(dir, state_home.path(), kinds, programs);
    ASSERT_EQ(programs.size(), 20u);

    int added = 0, removed = 0, renamed = 0, repaired = 0, patched = 0;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const ProgramResult result = programs[i]->Wait();
      const RunKind& kind = *kinds[i];
      const std::string who =
          "round " + std::to_string(round) + ", run " + std::to_string(i) + " (" + kind.word + ")";
      ASSERT_TRUE(result.exited) << who;
      if (kind.word == std::string("e") && result.exit_code == 5) {
        // The title editor does not wait behind another run.
        EXPECT_NE(result.errors.find(FileInUseReason), std::string::npos) << who << result.errors;
        continue;
      }
      EXPECT_EQ(result.exit_code, 0) << who << ": " << result.errors;
      EXPECT_EQ(result.errors, "") << who;
      const bool succeeded = Shows(result, kind.success);
      EXPECT_TRUE(succeeded || Shows(result, kind.refusal)) << who << ":\n" << result.output;
      if (!succeeded) continue;
      const std::string word = kind.word;
      added += word == "a";
      removed += word == "r";
      renamed += word == "e";
      repaired += word == "c";
      patched += word == "p";
    }

    const Reading reading = ReadFinalImage(ReadFile(path), start);
    const std::string where = "round " + std::to_string(round);
    ASSERT_TRUE(reading.whole) << where << ": the file is no image the runs can have left";
    // Headers were added and removed in turns, starting from a plain image.
    EXPECT_EQ(added - removed, reading.headered ? 1 : 0) << where;
    EXPECT_EQ(renamed > 0, reading.renamed) << where;
    EXPECT_EQ(patched > 0, reading.patched) << where;
    if (repaired == 0) {
      EXPECT_FALSE(reading.checksum_rewritten) << where;
    }
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"fix.ips", "game.gb"})) << where;
    EXPECT_EQ(ListDirectory(state_home.File("zobrix")), std::vector<std::string>{}) << where;
  }
}

// True once the process holds a flock on the file (as /proc/locks lists
// it: "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF").
bool HoldsFlockOn(pid_t pid, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  std::istringstream locks(ReadFile("/proc/locks"));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, owner, where;
    fields >> number >> kind;
    if (kind == "->")
      fields >> kind;  // a waiter, not a holder
    else if (kind == "FLOCK" && fields >> mode >> access >> owner >> where &&
             owner == std::to_string(pid) &&
             where.substr(where.rfind(':') + 1) == std::to_string(st.st_ino)) {
      return true;
    }
  }
  return false;
}

struct EditorChange {
  const char* name;
  std::function<std::string(const std::string& path)> apply;  // the content it leaves
};

TEST(ReliabilityConcurrentRunsTest, FileChangedWhileTheTitleEditorWaitsIsNotCommitted) {
  const EditorChange changes[] = {
      {"truncated_to_0",
       [](const std::string& path) {
         ::truncate(path.c_str(), 0);
         return std::string();
       }},
      {"truncated_to_4000",
       [](const std::string& path) {
         const std::string left = ReadFile(path).substr(0, 4000);
         ::truncate(path.c_str(), 4000);
         return left;
       }},
      {"rewritten_in_place",
       [](const std::string& path) {
         std::string content = ReadFile(path);
         content.replace(0x8000, 5, "OTHER");
         const int fd = ::open(path.c_str(), O_WRONLY);
         [[maybe_unused]] ssize_t n = ::pwrite(fd, "OTHER", 5, 0x8000);
         ::close(fd);
         return content;
       }},
      {"swapped",
       [](const std::string& path) {
         const std::string other = RomOfSize(65536, 41);
         WriteFile(path + ".new", other);
         ::rename((path + ".new").c_str(), path.c_str());
         return other;
       }},
  };
  for (const EditorChange& change : changes) {
    TempDir dir;
    TempDir state_home;
    const std::string path = dir.File("game.gb");
    WriteFile(path, RomOfSize(ImageSize, 40));
    // Long ago, so that a rewrite in place moves the modification time.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    ProgramOptions options;
    options.arguments = {"e", path};
    options.state_home = state_home.path();
    options.keep_input_open = true;
    RunningProgram program(options);
    // The run holds the file's lock and has made its work file, so its
    // first look is done; the editor waits for the keys.
    while (!HoldsFlockOn(program.pid(), path) ||
           ListDirectory(state_home.File("zobrix")).size() < 2) {
      ASSERT_FALSE(program.HasEnded()) << change.name;
    }
    const std::string left = change.apply(path);
    program.SendKeys("X\r", true);
    const ProgramResult result = program.Wait();
    EXPECT_TRUE(result.exited && result.exit_code == 100) << change.name << ": " << result.errors;
    EXPECT_NE(result.errors.find(FileChangedReason), std::string::npos) << change.name;
    EXPECT_TRUE(SameBytes(ReadFile(path), left)) << change.name;
    EXPECT_EQ(result.output.find("ROM title renamed"), std::string::npos) << change.name;
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"game.gb"}) << change.name;
  }
}

}  // namespace
}  // namespace zobrix::testing
