// Tests that the rewriting commands never leave a destination half-written:
// a failing write, flush or rename at any point of a run, runs at the same
// time, and a run killed in the middle of its commit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

#include "rewrite/rewrite_fixture.h"
#include "support/failing_sys_calls.h"

namespace zobrix::testing {
namespace {

using Call = FailingSysCalls::Call;

// One command run on fresh files: the files it starts with, its arguments,
// its keys, the destination it changes and the content it must get.
struct Scenario {
  const char* name;
  std::function<void(const TempDir&)> prepare;
  std::function<std::vector<std::string>(const TempDir&)> arguments;
  const char* keys;
  const char* destination;
  std::function<std::string(const TempDir&)> expected;  // from the prepared files
};

std::string TitledImage() {
  std::string image = PlainRom(32768, 11);
  image.replace(0x134, 16, "OLD TITLE       ");
  return image;
}

std::string ImageWithWrongChecksum() {
  std::string image = PlainRom(40000, 12);
  image[0x14E] = static_cast<char>(image[0x14E] ^ 0x11);
  return image;
}

std::string WithChecksumFixed(std::string image) {
  const std::uint16_t sum = tools::ComputeGlobalChecksum(image);
  image[0x14E] = static_cast<char>(sum >> 8);
  image[0x14F] = static_cast<char>(sum & 0xFF);
  return image;
}

std::vector<Scenario> Scenarios() {
  return {
      {"remove", [](const TempDir& d) { WriteFile(d.File("game.gb"), PatternBytes(33280)); },
       [](const TempDir& d) { return std::vector<std::string>{"r", d.File("game.gb")}; }, "",
       "game.gb", [](const TempDir&) { return PatternBytes(33280).substr(512); }},
      {"add", [](const TempDir& d) { WriteFile(d.File("game.gb"), PlainRom(32768, 9)); },
       [](const TempDir& d) { return std::vector<std::string>{"a", d.File("game.gb")}; }, "",
       "game.gb", [](const TempDir&) { return tools::WithCopierHeader(PlainRom(32768, 9)); }},
      {"checksum",
       [](const TempDir& d) { WriteFile(d.File("game.gb"), ImageWithWrongChecksum()); },
       [](const TempDir& d) { return std::vector<std::string>{"c", d.File("game.gb")}; }, "",
       "game.gb", [](const TempDir&) { return WithChecksumFixed(ImageWithWrongChecksum()); }},
      {"checksum_output",
       [](const TempDir& d) {
         WriteFile(d.File("game.gb"), ImageWithWrongChecksum());
         WriteFile(d.File("out.gb"), "an older output");
       },
       [](const TempDir& d) {
         return std::vector<std::string>{"c", d.File("game.gb"), d.File("out.gb")};
       },
       "", "out.gb", [](const TempDir&) { return WithChecksumFixed(ImageWithWrongChecksum()); }},
      {"rename", [](const TempDir& d) { WriteFile(d.File("game.gb"), TitledImage()); },
       [](const TempDir& d) { return std::vector<std::string>{"e", d.File("game.gb")}; },
       "NEW\r", "game.gb",
       [](const TempDir&) {
         std::string image = TitledImage();
         image.replace(0x134, 16, "NEW             ");
         return image;
       }},
  };
}

struct Outcome {
  int exit_code;
  std::string report;
  std::string destination;
  std::vector<std::string> names;  // in the destination's directory
  int renames;                     // renames and links that happened
};

Outcome RunScenario(const Scenario& s, const TempDir& dir, FailingSysCalls& sys) {
  TestMachine m(s.arguments(dir), sys);
  m.PushKeys(s.keys);
  Outcome outcome;
  outcome.exit_code = RunZobrix(m);
  outcome.report = m.RuntimeErrorReport();
  outcome.destination = ReadFile(dir.File(s.destination));
  outcome.names = ListDirectory(dir.path());
  outcome.renames = sys.Count(Call::Rename) + sys.Count(Call::LinkAt);
  return outcome;
}

struct FaultKind {
  const char* name;
  Call call;
  bool short_write;  // a write of nothing, as on a full disk
  int error_number;
};

const FaultKind FaultKinds[] = {
    {"write_eio", Call::Write, false, EIO},
    {"write_enospc", Call::Write, false, ENOSPC},
    {"short_write", Call::Write, true, 0},
    {"fsync", Call::Fsync, false, EIO},
    {"rename", Call::Rename, false, EIO},
    {"linkat", Call::LinkAt, false, EIO},
};

class RewriteFaultTest : public ::testing::TestWithParam<bool> {};

// For every scenario and every call along its run: make exactly that call
// fail and check that the destination is as it was, that nothing is left
// beside it, and that the run ends with the run-time error report.
TEST_P(RewriteFaultTest, FailingAnyCallLeavesTheDestinationAsItWas) {
  const bool named_temp_files = GetParam();
  for (const Scenario& s : Scenarios()) {
    // A clean run first, to count the calls and to check the result.
    TempDir clean_dir;
    s.prepare(clean_dir);
    const std::vector<std::string> names_before = ListDirectory(clean_dir.path());
    FailingSysCalls counting;
    if (named_temp_files) counting.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
    const Outcome clean = RunScenario(s, clean_dir, counting);
    ASSERT_EQ(clean.exit_code, 0) << s.name << ": " << clean.report;
    ASSERT_EQ(clean.destination, s.expected(clean_dir)) << s.name;
    const int clean_renames = clean.renames;

    for (const FaultKind& kind : FaultKinds) {
      const int calls = counting.Count(kind.call);
      for (int n = 1; n <= calls; ++n) {
        TempDir dir;
        s.prepare(dir);
        const std::string before = ReadFile(dir.File(s.destination));
        FailingSysCalls sys;
        if (named_temp_files) sys.FailOpensWithFlags(O_TMPFILE, EOPNOTSUPP);
        if (kind.short_write) {
          sys.ShortenNthWrite(n, 0);
        } else {
          sys.FailNth(kind.call, n, kind.error_number);
        }
        const Outcome out = RunScenario(s, dir, sys);
        const std::string where = std::string(s.name) + " " + kind.name + " #" + std::to_string(n);
        EXPECT_NE(out.exit_code, 0) << where;
        EXPECT_FALSE(out.report.empty()) << where;
        if (kind.short_write) EXPECT_EQ(out.exit_code, 101) << where;
        EXPECT_EQ(out.names, names_before) << where;
        // Only a failure after the rename (the flush of the directory) may
        // find the new content already in place, and then complete.
        if (kind.call == Call::Fsync && out.renames == clean_renames) {
          EXPECT_TRUE(out.destination == before || out.destination == s.expected(dir)) << where;
        } else {
          EXPECT_EQ(out.destination, before) << where;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TempFiles, RewriteFaultTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Named") : std::string("Unnamed");
                         });

TEST(RewriteConcurrencyTest, MachinesInThreadsEachRewriteTheirOwnFile) {
  const std::vector<Scenario> scenarios = Scenarios();
  constexpr int Rounds = 3;
  std::vector<TempDir> dirs(scenarios.size());
  std::vector<std::string> failures(scenarios.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < Rounds; ++round) {
        TempDir& dir = dirs[i];
        std::filesystem::remove(dir.File("game.gb"));
        scenarios[i].prepare(dir);
        TestMachine m(scenarios[i].arguments(dir));
        m.PushKeys(scenarios[i].keys);
        if (RunZobrix(m) != 0) failures[i] += "exit code; ";
        if (ReadFile(dir.File(scenarios[i].destination)) != scenarios[i].expected(dir)) {
          failures[i] += "content; ";
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    EXPECT_EQ(failures[i], "") << scenarios[i].name;
  }
}

// Runs the built program with a work drive under state_home; returns the
// wait status.
pid_t StartProgram(const std::vector<std::string>& arguments, const std::string& state_home,
                   const std::string& keys) {
  int key_pipe[2];
  if (::pipe(key_pipe) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(key_pipe[0], STDIN_FILENO);
    ::close(key_pipe[0]);
    ::close(key_pipe[1]);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    ::setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    std::vector<char*> argv;
    std::string program = ZOBRIX_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(key_pipe[0]);
  if (!keys.empty()) {
    [[maybe_unused]] ssize_t ignored = ::write(key_pipe[1], keys.data(), keys.size());
  }
  ::close(key_pipe[1]);
  return pid;
}

int WaitForProgram(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(RewriteConcurrencyTest, ProgramsSharingOneWorkDriveEachRewriteTheirOwnFile) {
  TempDir state_home;
  const std::vector<Scenario> scenarios = Scenarios();
  for (int round = 0; round < 3; ++round) {
    std::vector<TempDir> dirs(scenarios.size());
    std::vector<pid_t> pids;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
      scenarios[i].prepare(dirs[i]);
      pids.push_back(StartProgram(scenarios[i].arguments(dirs[i]), state_home.path(),
                                  scenarios[i].keys));
    }
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
      const int status = WaitForProgram(pids[i]);
      ASSERT_TRUE(WIFEXITED(status)) << scenarios[i].name;
      EXPECT_EQ(WEXITSTATUS(status), 0) << scenarios[i].name;
      EXPECT_EQ(ReadFile(dirs[i].File(scenarios[i].destination)), scenarios[i].expected(dirs[i]))
          << scenarios[i].name;
    }
  }
  // Every run deleted its own work file and lock.
  EXPECT_TRUE(ListDirectory(state_home.File("zobrix")).empty());
}

// True while the process holds a file open in directory other than the
// input itself: the replacement of pass 2.
bool HoldsReplacementIn(pid_t pid, const std::string& directory, const std::string& input) {
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fd_dir, error)) {
    char target[4096];
    const ssize_t n = ::readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string link(target, static_cast<std::size_t>(n));
    if (link.rfind(directory + "/", 0) == 0 && link != input) return true;
  }
  return false;
}

TEST(RewriteKillTest, RunKilledDuringPass2LeavesTheInputAndTheNextRunCleansUp) {
  TempDir state_home;
  TempDir dir;
  const std::string input = dir.File("big.gb");
  const std::string image = PlainRom(32u << 20, 21);
  WriteFile(input, image);
  bool killed_in_pass2 = false;
  for (int attempt = 0; attempt < 5 && !killed_in_pass2; ++attempt) {
    const pid_t pid = StartProgram({"a", input}, state_home.path(), "");
    ASSERT_GT(pid, 0);
    for (;;) {
      if (HoldsReplacementIn(pid, dir.path(), input)) {
        ::kill(pid, SIGKILL);
        killed_in_pass2 = true;
        break;
      }
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) break;  // ended before we saw pass 2
    }
    if (killed_in_pass2) {
      const int status = WaitForProgram(pid);
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      WriteFile(input, image);  // the run finished: start again
    }
  }
  ASSERT_TRUE(killed_in_pass2) << "no run was caught in pass 2";
  EXPECT_TRUE(ReadFile(input) == image);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"big.gb"}));
  // The killed run's work file is still there ...
  EXPECT_FALSE(ListDirectory(state_home.File("zobrix")).empty());
  // ... until the next run, whatever it does, cleans the work drive.
  const int status = WaitForProgram(StartProgram({}, state_home.path(), ""));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(ListDirectory(state_home.File("zobrix")).empty());
}

}  // namespace
}  // namespace zobrix::testing
