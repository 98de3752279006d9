// Hostile input where the host matters, on the real binary: names and
// titles with escape sequences reach a pipe and a terminal only as glyphs;
// names that look like options, or hold blanks, quotes and non-ASCII
// bytes, work in every command; a FIFO, a device or an unreadable file
// named as input gets a clear outcome and never hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "rom_builder.h"
#include "support/case_names.h"
#include "support/program_run.h"
#include "support/rewrite_cases.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

using namespace std::chrono_literals;

// None of these holds a slash or a zero byte, so each can be a real file name. The last literal is
// split after \x9b because a hex escape takes every hex digit that follows: unsplit, the 3 and the
// 1 would join it. That name carries the control once as the UTF-8 pair C2 9B and once as the bare
// byte 9B.
const std::vector<std::string> ControlNames = {
    "\x1b[2J\x1b]0;owned\x07\x1b[31m.gb",
    "abc\b\b\bxyz.gb",
    "line\nend\r\t\x01\x7f.gb",
    "\xff\xfe\xc3\x28\x80.gb",
    "\xc2\x9b"
    "31m\x9b.gb",
};

// Fourteen bytes, which fit the header's title field at 0x134. Lengthening it may push the last
// control bytes out of the field.
const std::string HostileTitle = "\x1b[2J\x1b]0;x\x07\b\r\n\x9b";

// The title of the images the tests put beside hostile names.
const std::string ImageTitle = "HOSTILE";

// The ways a screen can name a hostile file: the information form, the
// file-not-found screen, the not-a-ROM line and the IPS refusal.
struct NamingRun {
  const char* label;
  // A plain function pointer, so the lambdas in the table must not capture anything. The directory
  // comes in as a parameter because each run makes a new one.
  std::vector<std::string> (*arguments)(const TempDir& dir, const std::string& name);
};

// Writes the files that the rows of NamingRuns refer to. The name with "gone-" in front is left
// out on purpose: the FileNotFound row needs it missing.
void Prepare(const TempDir& dir, const std::string& name) {
  // The title is hostile too, so the information form has to clean both the name and the header
  // text.
  WriteFile(dir.File(name), TitledRom(HostileTitle));
  // A thousand x bytes are neither an image nor a file that starts with PATCH, so one file serves
  // both the NotARom and the NotAnIpsPatch rows.
  WriteFile(dir.File("no-rom-" + name), std::string(1000, 'x'));
  WriteFile(dir.File("game.gb"), TitledRom(ImageTitle));
}

const NamingRun NamingRuns[] = {
    {"InformationForm",
     [](const TempDir& d, const std::string& n) {
       return std::vector<std::string>{"i", d.File(n)};
     }},
    {"FileNotFound",
     [](const TempDir& d, const std::string& n) {
       return std::vector<std::string>{"a", d.File("gone-" + n)};
     }},
    {"NotARom",
     [](const TempDir& d, const std::string& n) {
       return std::vector<std::string>{"i", d.File("no-rom-" + n)};
     }},
    {"NotAnIpsPatch",
     [](const TempDir& d, const std::string& n) {
       // The patch comes first and the image second. The image is a good one, which leaves the
       // patch file as the only reason for a refusal.
       return std::vector<std::string>{"p", d.File("no-rom-" + n), d.File("game.gb")};
     }},
};

TEST(ReliabilityHostileOutputTest, PipeOutputHoldsOnlyGlyphsAndLineEnds) {
  for (const std::string& name : ControlNames) {
    for (const NamingRun& run : NamingRuns) {
      // Every pair of name and run starts from empty directories, so nothing that one run leaves
      // behind can affect the next.
      TempDir dir, state;
      Prepare(dir, name);
      ProgramOptions options;
      options.arguments = run.arguments(dir, name);
      options.state_home = state.path();
      const ProgramResult result = RunProgram(options);
      // ASSERT leaves the whole test, not just this round: the exit code means nothing for a run
      // that a signal ended.
      ASSERT_TRUE(result.exited) << run.label;
      EXPECT_EQ(result.exit_code, 0) << run.label;
      EXPECT_EQ(result.errors, "") << run.label;
      // An empty output would pass the glyph check below without proving anything.
      EXPECT_FALSE(result.output.empty()) << run.label;
      EXPECT_EQ(FindNonGlyphBytes(result.output), "") << run.label;
    }
  }
}

TEST(ReliabilityHostileOutputTest, TerminalGetsOnlyGlyphsAndItsOwnSequences) {
  for (const std::string& name : ControlNames) {
    for (const NamingRun& run : NamingRuns) {
      TempDir dir, state;
      Prepare(dir, name);
      ProgramOptions options;
      options.arguments = run.arguments(dir, name);
      options.state_home = state.path();
      TerminalProgram program(options, CookedTerminalModes());
      const ProgramResult result = program.Wait();
      ASSERT_TRUE(result.exited) << run.label;
      EXPECT_EQ(result.exit_code, 0) << run.label;
      // On a terminal the program sends sequences of its own, so escape bytes alone are no failure
      // here. The output is replayed into a screen model after the run, and the model is asked
      // whether anything was wrong.
      TerminalScreen screen;
      screen.Feed(result.output);
      EXPECT_EQ(screen.problem(), "") << run.label;
      // A line feed from a name that reached the terminal on the bottom row would show up as a
      // scroll.
      EXPECT_EQ(screen.scrolls(), 0) << run.label;
    }
  }
}

// A run-time error report names the file; a hostile name must not turn
// into terminal controls there either.
TEST(ReliabilityHostileOutputTest, RunTimeErrorReportShowsAHostileNameWithoutControlBytes) {
  for (const std::string& name : ControlNames) {
    TempDir dir, state;
    // Here the title is harmless, so control bytes in the report could only have come from the
    // name.
    WriteFile(dir.File(name), TitledRom(ImageTitle));
    ::chmod(dir.File(name).c_str(), 0444);  // the rename cannot replace it
    ProgramOptions options;
    options.arguments = {"e", dir.File(name)};
    options.state_home = state.path();
    options.keys = "\r";
    const ProgramResult result = RunProgram(options);
    ASSERT_TRUE(result.exited);
    // The exit code is the run-time error number; 5 is the DOS code for access denied.
    EXPECT_EQ(result.exit_code, 5);
    // Must stop the test when there is no report: back() on an empty string is undefined, and
    // size() - 1 would wrap around.
    ASSERT_FALSE(result.errors.empty());
    EXPECT_EQ(result.errors.back(), '\n');
    // The closing line feed has just been checked by itself and is cut off, so the scan covers the
    // message alone.
    EXPECT_EQ(FindNonGlyphBytes(result.errors.substr(0, result.errors.size() - 1)), "")
        << "the report passes the name's bytes to the terminal as they are";
    EXPECT_TRUE(SameBytes(ReadFile(dir.File(name)), TitledRom(ImageTitle)));
  }
}

// The rewriting commands on names that a shell or an option parser might
// take for something else; the program has no options, so they are names.
struct OptionLikeName {
  // Becomes part of the test's name, where only letters, digits and underscores are allowed; the
  // file name itself could not be used there.
  const char* name;
  std::string file;
  friend void PrintTo(const OptionLikeName& c, std::ostream* out) { *out << c.name; }
};

class OptionLikeNameTest : public ::testing::TestWithParam<OptionLikeName> {};

TEST_P(OptionLikeNameTest, EveryRewritingCommandWorks) {
  const std::string hostile = GetParam().file;
  // Taken by value, since the loop body rewrites the case to use the hostile name.
  for (RewriteCase c : RewriteCases(65536)) {
    for (CaseFile& file : c.files) {
      if (file.name == c.destination) file.name = hostile;
    }
    for (std::string& argument : c.arguments) {
      if (argument == c.destination) argument = hostile;
    }
    // Has to come after the two loops, which find what to rename by comparing with the old
    // destination. Set earlier, it would leave the files and arguments under their old name.
    c.destination = hostile;
    TempDir dir, state;
    c.Prepare(dir.path());
    ProgramOptions options;
    options.arguments = c.ArgumentsIn(dir.path());
    options.state_home = state.path();
    options.keys = c.keys;
    const ProgramResult result = RunProgram(options);
    // EXPECT rather than ASSERT, so a command that fails does not hide the results of those after
    // it.
    EXPECT_TRUE(result.exited && result.exit_code == 0) << c.name << ": " << result.errors;
    EXPECT_TRUE(SameBytes(ReadFile(dir.File(hostile)), c.expected)) << c.name;
  }
}

TEST_P(OptionLikeNameTest, ListingAndInformationWorkFromTheCurrentDirectory) {
  TempDir dir, state;
  WriteFile(dir.File(GetParam().file), TitledRom(ImageTitle));
  ProgramOptions options;
  options.state_home = state.path();
  // Running inside the directory lets the name be passed bare, so that "-r.gb" or "--" is the
  // whole argument, with no path in front of its dash.
  options.working_directory = dir.path();
  options.arguments = {"i", GetParam().file};  // relative, as typed in the directory
  ProgramResult result = RunProgram(options);
  EXPECT_TRUE(result.exited && result.exit_code == 0) << result.errors;
  EXPECT_NE(result.output.find("No Header"), std::string::npos) << result.output;

  // The same options serve again with only the arguments and keys replaced. Without a directory
  // argument the listing covers the working directory.
  options.arguments = {"l"};
  options.keys = "F";
  result = RunProgram(options);
  EXPECT_TRUE(result.exited && result.exit_code == 0) << result.errors;
  // The blank before the 1 keeps a count such as 11 from matching. Names like "-" and "--" have no
  // extension, so this also shows that an image is listed without one.
  EXPECT_NE(ReadFile(dir.File("ZOBLIST.DOC")).find(" 1 Gameboy Games Listed"), std::string::npos);
}

// A shell would expand the last name, and the file would then no longer be found under it.
INSTANTIATE_TEST_SUITE_P(
    ReliabilityHostileNames, OptionLikeNameTest,
    ::testing::Values(OptionLikeName{"DashR", "-r.gb"}, OptionLikeName{"DoubleDash", "--"},
                      OptionLikeName{"Dash", "-"}, OptionLikeName{"DoubleDashHelp", "--help"},
                      OptionLikeName{"SpacedName", " spaced name.gb "},
                      OptionLikeName{"Quotes", "it's \"quoted\".gb"},
                      OptionLikeName{"Latin1", "caf\xe9.gb"},
                      OptionLikeName{"Utf8", "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.gb"},
                      OptionLikeName{"CommandSubstitution", "$(touch x).gb"}),
    NameOfParam{});

// Inputs that are no regular files. The program must neither hang on them
// nor write to them.
struct SpecialInput {
  const char* label;
  std::vector<std::string> (*arguments)(const std::string& special, const TempDir& dir);
  int exit_code;
  // Null when the output is not checked, as in the rows that end with a run-time error.
  const char* output_holds;
};

// The first seven rows use the special file as input and expect the ordinary not-found screen with
// exit code 0. The last two name it as the output file and expect run-time error 5.
const SpecialInput SpecialInputs[] = {
    {"Information",
     [](const std::string& s, const TempDir&) {
       return std::vector<std::string>{"i", s};
     },
     0, "ERROR: File not found"},
    {"Remove",
     [](const std::string& s, const TempDir&) {
       return std::vector<std::string>{"r", s};
     },
     0, "ERROR: File not found"},
    {"Add",
     [](const std::string& s, const TempDir&) {
       return std::vector<std::string>{"a", s};
     },
     0, "ERROR: File not found"},
    {"Checksum",
     [](const std::string& s, const TempDir&) {
       return std::vector<std::string>{"c", s};
     },
     0, "ERROR: File not found"},
    {"Rename",
     [](const std::string& s, const TempDir&) {
       return std::vector<std::string>{"e", s};
     },
     0, "ERROR: File not found"},
    {"PatchFile",
     [](const std::string& s, const TempDir& d) {
       return std::vector<std::string>{"p", s, d.File("game.gb")};
     },
     0, "ERROR: File not found"},
    {"PatchedRom",
     [](const std::string& s, const TempDir& d) {
       return std::vector<std::string>{"p", d.File("fix.ips"), s};
     },
     0, "ERROR: File not found"},
    // As an output file it is refused before anything is written to it.
    {"PatchOutput",
     [](const std::string& s, const TempDir& d) {
       return std::vector<std::string>{"p", d.File("fix.ips"), d.File("game.gb"), s};
     },
     5, nullptr},
    {"ChecksumOutput",
     [](const std::string& s, const TempDir& d) {
       // The input is the image with the altered checksum, so the command has a repair to write
       // out.
       return std::vector<std::string>{"c", d.File("wrong.gb"), s};
     },
     5, nullptr},
};

class SpecialInputTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SpecialInputTest, EveryCommandEndsWithAClearOutcome) {
  for (const SpecialInput& input : SpecialInputs) {
    TempDir dir, state;
    WriteFile(dir.File("game.gb"), TitledRom(ImageTitle));
    // One IPS record: offset 00 01 50, length 00 01, data "a", so it sets the byte at 0x150. It is
    // joined from single characters because a string built from one literal would end at the first
    // zero byte.
    WriteFile(dir.File("fix.ips"),
              std::string("PATCH") + '\0' + '\x01' + '\x50' + '\0' + '\x01' + "aEOF");
    std::string wrong = TitledRom(ImageTitle);
    // Flips the lowest bit of the checksum's high byte, which moves the stored value by 0x100. The
    // computed sum stays the same, as it leaves out the two checksum bytes.
    wrong[0x14E] = static_cast<char>(wrong[0x14E] ^ 1);
    WriteFile(dir.File("wrong.gb"), wrong);
    // "fifo" and "directory" are keywords, replaced below by something made in this round's
    // directory; the other parameters are device paths used as they stand.
    std::string special = GetParam();
    if (special == "fifo") {
      special = dir.File("pipe.gb");
      ASSERT_EQ(::mkfifo(special.c_str(), 0644), 0);
    } else if (special == "directory") {
      special = dir.File("folder.gb");
      ASSERT_EQ(::mkdir(special.c_str(), 0755), 0);
    }
    ProgramOptions options;
    options.arguments = input.arguments(special, dir);
    options.state_home = state.path();
    // Opening a FIFO for reading blocks until a writer comes, and /dev/zero never ends. The limit
    // turns such a wait into a failure instead of a stuck test run.
    options.time_limit = 20s;
    const ProgramResult result = RunProgram(options);
    ASSERT_FALSE(result.timed_out) << input.label << " hangs on " << GetParam();
    ASSERT_TRUE(result.exited) << input.label;
    EXPECT_EQ(result.exit_code, input.exit_code) << input.label << ": " << result.errors;
    if (input.output_holds != nullptr) {
      EXPECT_NE(result.output.find(input.output_holds), std::string::npos)
          << input.label << ": " << result.output;
    }
    // Checked for every row, so the rows with a refused output also show that their source image
    // was left alone.
    EXPECT_TRUE(SameBytes(ReadFile(dir.File("game.gb")), TitledRom(ImageTitle))) << input.label;
    EXPECT_TRUE(SameBytes(ReadFile(dir.File("wrong.gb")), wrong)) << input.label;
  }
}

INSTANTIATE_TEST_SUITE_P(ReliabilitySpecialFiles, SpecialInputTest,
                         ::testing::Values("fifo", "/dev/zero", "/dev/null", "/dev/urandom",
                                           "directory"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           const std::string& p = info.param;
                           // The device paths hold slashes, which a test name may not. A new
                           // parameter needs its own branch: it would otherwise fall through to
                           // "DevUrandom" and clash with the existing name.
                           if (p == "fifo") return std::string("Fifo");
                           if (p == "directory") return std::string("Directory");
                           return std::string(p == "/dev/zero"   ? "DevZero"
                                              : p == "/dev/null" ? "DevNull"
                                                                 : "DevUrandom");
                         });

// A file that the user may not read: the program runs as an unprivileged
// user when the tests run as root, since root may read anything.
// Standard input that never ends with keys that do nothing (/dev/zero: NUL
// bytes, unknown keys without end): the title editor and the listing's
// prompt end as on Esc and on a closed input, instead of spinning for ever.
// The time limit only guards against a hang; nothing is timed.
struct EndlessInputCase {
  const char* name;
  const char* command;
  const char* message;
  friend void PrintTo(const EndlessInputCase& c, std::ostream* out) { *out << c.name; }
};

class EndlessInputTest : public ::testing::TestWithParam<EndlessInputCase> {};

TEST_P(EndlessInputTest, EndsOnDevZeroAndWritesNothing) {
  TempDir dir, state, cwd;
  const std::string image = TitledRom(ImageTitle);
  WriteFile(dir.File("game.gb"), image);
  ProgramOptions options;
  options.arguments = {GetParam().command,
                       GetParam().command == std::string("e") ? dir.File("game.gb") : dir.path()};
  options.state_home = state.path();
  options.working_directory = cwd.path();
  options.input_path = "/dev/zero";
  options.time_limit = 120s;
  const ProgramResult result = RunProgram(options);
  ASSERT_FALSE(result.timed_out) << "still running on endless input";
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find(GetParam().message), std::string::npos) << result.output;
  EXPECT_EQ(ReadFile(dir.File("game.gb")), image);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"game.gb"}));
  EXPECT_TRUE(ListDirectory(cwd.path()).empty());  // no ZOBLIST.DOC
}

INSTANTIATE_TEST_SUITE_P(ReliabilityEndlessInput, EndlessInputTest,
                         ::testing::Values(EndlessInputCase{"TitleEditor", "e",
                                                            "Renaming process aborted"},
                                           EndlessInputCase{"ListingPrompt", "l", "Aborting"}),
                         NameOfParam{});

// Keys typed at a terminal are never counted: 5,000 NUL keys between two
// letters do not end the editor. The terminal is in non-canonical mode from
// the start, so that no byte waits for a line end between the key waits.
TEST(ReliabilityEndlessInputTest, NulKeysTypedAtATerminalAreNeverCounted) {
  TempDir dir, state;
  WriteFile(dir.File("game.gb"), TitledRom(ImageTitle));
  ProgramOptions options;
  options.arguments = {"e", dir.File("game.gb")};
  options.state_home = state.path();
  options.time_limit = 120s;
  termios modes = CookedTerminalModes();
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  TerminalProgram program(options, modes);
  ASSERT_TRUE(program.WaitForOutput("Rename ROM title", 60s));
  program.Type("A" + std::string(5000, '\0') + "B\r");
  const ProgramResult result = program.Wait();
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("ROM title renamed"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("game.gb")).substr(0x134, 16), "AB" + std::string(14, ' '));
}

// A file that the user may not read: the program runs as an unprivileged
// user when the tests run as root, since root may read anything.
TEST(ReliabilityUnreadableFileTest, IsNotFoundByEveryCommandAndSkippedByTheListing) {
  // Stays empty when the tests do not run as root; the program then runs as the current user, whom
  // the file's mode already keeps from reading.
  std::optional<uid_t> user;
  if (::geteuid() == 0) {
    user = UnprivilegedUser();
    if (!user) GTEST_SKIP() << "no unprivileged user to run as";
  }
  // Both directories are opened to everyone below, since the program may run as another user and
  // still has to create the listing and its state there.
  TempDir dir, state;
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(state.path().c_str(), 0777);
  const std::string secret = dir.File("secret.gb");
  // Mode 0200 leaves the owner write permission only and gives others nothing, so the file can be
  // seen in the directory but not read.
  WriteFile(secret, tools::WithCopierHeader(TitledRom(ImageTitle)));
  ::chmod(secret.c_str(), 0200);
  if (user) ::chown(secret.c_str(), 0, 0);
  // The one readable image, which gives the listing something to hold while the other file is
  // skipped.
  WriteFile(dir.File("open.gb"), TitledRom(ImageTitle));
  ::chmod(dir.File("open.gb").c_str(), 0666);
  const std::string before = tools::WithCopierHeader(TitledRom(ImageTitle));

  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"i", secret}, {"r", secret}, {"a", secret}, {"c", secret}, {"e", secret}}) {
    ProgramOptions options;
    options.arguments = arguments;
    options.state_home = state.path();
    options.run_as_user = user;
    const ProgramResult result = RunProgram(options);
    ASSERT_TRUE(result.exited) << arguments[0];
    EXPECT_EQ(result.exit_code, 0) << arguments[0] << ": " << result.errors;
    EXPECT_NE(result.output.find("ERROR: File not found"), std::string::npos) << arguments[0];
  }
  ProgramOptions listing;
  listing.arguments = {"l", dir.path()};
  listing.keys = "F";
  listing.state_home = state.path();
  listing.working_directory = dir.path();
  listing.run_as_user = user;
  const ProgramResult result = RunProgram(listing);
  EXPECT_TRUE(result.exited && result.exit_code == 0) << result.errors;
  const std::string text = ReadFile(dir.File("ZOBLIST.DOC"));
  // The name is padded to eight columns and followed by a blank, then the extension. The CR LF in
  // front ties the match to the start of a row.
  EXPECT_NE(text.find("\r\nopen     gb "), std::string::npos) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_NE(text.find(" 1 Gameboy Games Listed"), std::string::npos);
  ::chmod(secret.c_str(), 0600);
  // The mode was set to 0600 just before, because without root even the owner cannot read a file
  // of mode 0200.
  EXPECT_TRUE(SameBytes(ReadFile(secret), before));
}

// Standard output into a pipe, named as the output file (/dev/stdout and
// the descriptor's own link): the link leads to the pipe, which has no
// name to follow; it is no regular file, as /dev/null is not.
TEST(ReliabilitySpecialOutputTest, StandardOutputIntoAPipeIsNotARegularFile) {
  for (const char* output : {"/dev/stdout", "/proc/self/fd/1"}) {
    for (const char* command : {"c", "p"}) {
      TempDir dir, state;
      WriteFile(dir.File("fix.ips"),
                std::string("PATCH") + '\0' + '\x01' + '\x50' + '\0' + '\x01' + "aEOF");
      std::string wrong = TitledRom(ImageTitle);
      wrong[0x14E] = static_cast<char>(wrong[0x14E] ^ 1);
      WriteFile(dir.File("wrong.gb"), wrong);
      ProgramOptions options;
      options.arguments =
          command[0] == 'c'
              ? std::vector<std::string>{"c", dir.File("wrong.gb"), output}
              : std::vector<std::string>{"p", dir.File("fix.ips"), dir.File("wrong.gb"), output};
      options.state_home = state.path();
      const ProgramResult result = RunProgram(options);
      ASSERT_TRUE(result.exited) << command << " " << output;
      EXPECT_EQ(result.exit_code, 5) << command << " " << output << ": " << result.errors;
      EXPECT_EQ(result.errors, std::string("zobrix: run-time error 5 (access denied) on ") +
                                   output + ": not a regular file\n");
      EXPECT_TRUE(SameBytes(ReadFile(dir.File("wrong.gb")), wrong)) << command;
      EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"fix.ips", "wrong.gb"}));
    }
  }
}

}  // namespace
}  // namespace zobrix::testing
