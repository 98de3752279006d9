// Tests of the DOS file services: search, attributes, errors, FIFOs, text.
#include "platform/posix/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/files/gathered_writer.h"
#include "support/failing_sys_calls.h"
#include "support/file_mode.h"
#include "support/temp_dir.h"

namespace zobrix::posix {
namespace {

using testing::FailingSysCalls;
using testing::FileMode;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Keeps the order of the entries, so comparing the result checks the sorting as well as the names.
std::vector<std::string> NamesOf(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// Runs call and returns the DOS error it throws (0 when it throws none).
template <typename Call>
int DosErrorOf(Call call) {
  // Only IoError is caught; any other exception leaves the helper and fails the test. The
  // enumerators carry the DOS numbers themselves, which is why callers compare with plain integers
  // such as 2 or 5.
  try {
    call();
  } catch (const IoError& error) {
    return static_cast<int>(error.error());
  }
  return 0;
}

// Gives each test a file layer over two temporary directories: one backs drive C, the other holds
// the test's own files, so a listing of the latter shows nothing the drive table put there. The
// order of the members matters, because drives_ is built from work_ and files_ from drives_;
// members are initialised from top to bottom and destroyed in reverse.
class FileSystemTest : public ::testing::Test {
 protected:
  TempDir work_;
  TempDir dir_;
  posix::DriveTable drives_{work_.path()};
  posix::PosixFileSystem files_{drives_};

  std::string In(const std::string& name) const { return dir_.File(name); }
};

// ---- Directory search ----

class DirectorySearchTest : public FileSystemTest {
 protected:
  void SetUp() override {
    // "GAME.GB" and "game.gb" must exist side by side, so the temporary directory has to be on a
    // file system that tells case apart. The five bytes in each file are the size later tests
    // expect.
    for (const char* name : {"GAME.GB", "game.gb", "README", "a.b.c", "Tetris.gbc", "x.g",
                             "\xFF\x01name", ".hidden", ".hidden.gb"}) {
      WriteFile(In(name), "12345");
    }
    ASSERT_EQ(mkdir(In("sub").c_str(), 0755), 0);
    // A directory with an extension shows that "*.gb" leaves it out because of the mask and not
    // because of its name.
    ASSERT_EQ(mkdir(In("sub.gb").c_str(), 0755), 0);
  }
};

struct SearchCase {
  const char* pattern;
  std::uint8_t mask;
  std::vector<std::string> expected;
};

// Each row gives a pattern, the mask of kinds to admit and the exact list expected. A question
// mark takes exactly one character: "*.g?" finds "game.gb" but neither "x.g" nor "Tetris.gbc".
// Byte order compares unsigned values, so "." (0x2E) comes first, capitals precede small letters,
// and 0xFF comes last.
TEST_F(DirectorySearchTest, MatchesDosWildcardsWithMasksInByteOrder) {
  const std::vector<SearchCase> cases = {
      // "*.*" matches every name, with a dot or without; byte order.
      {"*.*",
       attribute::PlainFiles,
       {"GAME.GB", "README", "Tetris.gbc", "a.b.c", "game.gb", "x.g", "\xFF\x01name"}},
      {"*",
       attribute::PlainFiles,
       {"GAME.GB", "README", "Tetris.gbc", "a.b.c", "game.gb", "x.g", "\xFF\x01name"}},
      // Every kind of entry, hidden ones and directories included, never . or ..
      {"*.*",
       attribute::AnyEntry,
       {".hidden", ".hidden.gb", "GAME.GB", "README", "Tetris.gbc", "a.b.c", "game.gb", "sub",
        "sub.gb", "x.g", "\xFF\x01name"}},
      // Names are compared as the host has them.
      {"*.gb", attribute::PlainFiles, {"game.gb"}},
      {"*.GB", attribute::PlainFiles, {"GAME.GB"}},
      {"*.gb", attribute::AnyEntry, {".hidden.gb", "game.gb", "sub.gb"}},
      {"?ame.gb", attribute::PlainFiles, {"game.gb"}},
      {"*.g?", attribute::PlainFiles, {"game.gb"}},
      {"*.g", attribute::PlainFiles, {"x.g"}},
      {"*.??", attribute::PlainFiles, {"GAME.GB", "game.gb"}},
      // A name without a dot has an empty extension.
      {"README.*", attribute::PlainFiles, {"README"}},
      {"*.", attribute::PlainFiles, {"README", "\xFF\x01name"}},
      {"a*c", attribute::PlainFiles, {"a.b.c"}},
      {"T*", attribute::PlainFiles, {"Tetris.gbc"}},
      {"\xFF*", attribute::PlainFiles, {"\xFF\x01name"}},
      {"z*", attribute::AnyEntry, {}},
      // Directories need the directory bit of the mask.
      {"s*", attribute::PlainFiles, {}},
      {"s*", attribute::Directory, {"sub", "sub.gb"}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(NamesOf(files_.SearchDirectory(In(c.pattern), c.mask).Entries()), c.expected);
    // The names-only search and the count are separate ways to the same result, so each is held
    // against the same expected list on a fresh search.
    EXPECT_EQ(files_.SearchDirectory(In(c.pattern), c.mask).Names(), c.expected);
    EXPECT_EQ(files_.SearchDirectory(In(c.pattern), c.mask).Count(), c.expected.size());
  }
}

TEST_F(DirectorySearchTest, ReportsSizeAndAttributes) {
  // With every write bit gone the file must report the read-only attribute, next to the archive
  // one.
  ASSERT_EQ(chmod(In("README").c_str(), 0444), 0);
  const std::vector<DirEntry> entries =
      files_.SearchDirectory(In("*.*"), attribute::AnyEntry).Entries();
  // Returns a copy of the entry. A missing name is recorded as a failure and gives an empty entry,
  // so the expectations below fail instead of reading past the list.
  auto find = [&](const std::string& name) {
    for (const DirEntry& entry : entries) {
      if (entry.name == name) return entry;
    }
    ADD_FAILURE() << "no entry " << name;
    return DirEntry{};
  };
  EXPECT_EQ(find("GAME.GB").size, 5u);
  EXPECT_EQ(find("GAME.GB").attributes.byte, attribute::Archive);
  EXPECT_EQ(find("README").attributes.byte, attribute::Archive | attribute::ReadOnly);
  EXPECT_EQ(find("README").attributes.host_mode, 0444u);
  EXPECT_EQ(find(".hidden").attributes.byte, attribute::Archive | attribute::Hidden);
  // A directory carries the directory bit alone, without the archive bit that files get.
  EXPECT_EQ(find("sub").attributes.byte, attribute::Directory);
  // Directories report size 0, whatever size the host gives for them.
  EXPECT_EQ(find("sub").size, 0u);
}

TEST_F(DirectorySearchTest, PatternWithoutWildcardsNamesOneEntry) {
  const std::vector<DirEntry> one =
      files_.SearchDirectory(In("Tetris.gbc"), attribute::AnyEntry).Entries();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "Tetris.gbc");
  EXPECT_EQ(one[0].size, 5u);
  // Even without wildcards the name is compared byte for byte, so another case finds nothing.
  EXPECT_TRUE(files_.SearchDirectory(In("tetris.gbc"), attribute::AnyEntry).Entries().empty());
  // The mask applies to a directly named entry too: "sub" exists, but it is a directory and the
  // mask admits plain files only.
  EXPECT_TRUE(files_.SearchDirectory(In("sub"), attribute::PlainFiles).Entries().empty());
  EXPECT_EQ(NamesOf(files_.SearchDirectory(In("sub"), attribute::AnyEntry).Entries()),
            std::vector<std::string>{"sub"});
  EXPECT_TRUE(files_.SearchDirectory(In(".hidden"), attribute::PlainFiles).Entries().empty());
  EXPECT_EQ(files_.SearchDirectory(In(".hidden"), attribute::AnyEntry).Entries().size(), 1u);
  EXPECT_TRUE(files_.SearchDirectory(In("missing.gb"), attribute::AnyEntry).Entries().empty());
}

TEST_F(DirectorySearchTest, MissingDirectoryGivesNoMatch) {
  EXPECT_TRUE(files_.SearchDirectory(In("nowhere/*.*"), attribute::AnyEntry).Entries().empty());
  EXPECT_TRUE(files_.SearchDirectory(In("nowhere/game.gb"), attribute::AnyEntry).Entries().empty());
  // No directory stands behind Q, and a search there finds nothing, whereas opening a file there
  // fails with error 3.
  EXPECT_TRUE(files_.SearchDirectory("Q:\\*.*", attribute::AnyEntry).Entries().empty());
}

TEST_F(DirectorySearchTest, OnlyASlashSeparatesAHostPattern) {
  // A backslash is an ordinary byte of a host name.
  WriteFile(In("back\\slash.gb"), "x");
  EXPECT_EQ(NamesOf(files_.SearchDirectory(In("*.gb"), attribute::PlainFiles).Entries()),
            (std::vector<std::string>{"back\\slash.gb", "game.gb"}));
  // Without a slash before it, "\*.*" belongs to the last component. The search therefore runs in
  // the parent directory for names that begin with this directory's name and a backslash, and
  // there are none.
  EXPECT_TRUE(
      files_.SearchDirectory(dir_.path() + "\\*.*", attribute::PlainFiles).Entries().empty());
  // Two slashes in a row, as the listing makes of "roms/", search the same.
  EXPECT_EQ(NamesOf(files_.SearchDirectory(dir_.path() + "//*.*", attribute::PlainFiles).Entries()),
            NamesOf(files_.SearchDirectory(In("*.*"), attribute::PlainFiles).Entries()));
}

TEST_F(DirectorySearchTest, WildcardCharactersInNamesAreMatchedByThePattern) {
  // These names hold an asterisk themselves; it must count as an ordinary character of the name,
  // while the one in the pattern keeps its meaning.
  WriteFile(In("*star.gb"), "x");
  WriteFile(In("a.*b"), "x");
  const std::vector<std::string> all =
      NamesOf(files_.SearchDirectory(In("*.*"), attribute::PlainFiles).Entries());
  EXPECT_NE(std::find(all.begin(), all.end(), "*star.gb"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "a.*b"), all.end());
}

TEST_F(DirectorySearchTest, LiteralSearchTakesTheNameAsItIs) {
  // As a pattern "b?.gb" would match both files, and "!" (0x21) sorts before "?" (0x3F), so the
  // first entry would be this wrong one. The literal search must skip it.
  WriteFile(In("b!.gb"), "sorts first");
  WriteFile(In("b?.gb"), "the named file");
  const std::optional<DirEntry> entry =
      files_.SearchDirectory(In("b?.gb"), attribute::AnyEntry, NameMatch::Literal).FirstEntry();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->name, "b?.gb");
  // "the named file" is 14 bytes long and "sorts first" only 11, so the size too tells which file
  // was found.
  EXPECT_EQ(entry->size, 14u);
  EXPECT_FALSE(files_.SearchDirectory(In("missing.gb"), attribute::AnyEntry, NameMatch::Literal)
                   .FirstEntry()
                   .has_value());
}

TEST_F(DirectorySearchTest, SymbolicLinkCountsAsWhatItPointsTo) {
  WriteFile(In("sub/big.gb"), std::string(1000, 'x'));
  ASSERT_EQ(symlink("sub/big.gb", In("link.gb").c_str()), 0);
  ASSERT_EQ(symlink("sub", In("dirlink").c_str()), 0);
  // A link whose target does not exist is nothing to count as, so no search may list it, not even
  // one for any entry.
  ASSERT_EQ(symlink("nothing-here", In("dangling.gb").c_str()), 0);
  const std::vector<DirEntry> links =
      files_.SearchDirectory(In("*link*"), attribute::AnyEntry).Entries();
  ASSERT_EQ(NamesOf(links), (std::vector<std::string>{"dirlink", "link.gb"}));
  EXPECT_EQ(links[0].attributes.byte, attribute::Directory);
  // The size is the target's 1000 bytes, not the length of the link's own text.
  EXPECT_EQ(links[1].size, 1000u);
  EXPECT_EQ(links[1].attributes.byte, attribute::Archive);
  EXPECT_TRUE(files_.SearchDirectory(In("dangling*"), attribute::AnyEntry).Entries().empty());
  EXPECT_EQ(NamesOf(files_.SearchDirectory(In("*.gb"), attribute::PlainFiles).Entries()),
            (std::vector<std::string>{"game.gb", "link.gb"}));
}

TEST_F(DirectorySearchTest, FifoIsNoPlainFile) {
  ASSERT_EQ(mkfifo(In("pipe.gb").c_str(), 0644), 0);
  EXPECT_EQ(NamesOf(files_.SearchDirectory(In("*.gb"), attribute::PlainFiles).Entries()),
            std::vector<std::string>{"game.gb"});
  // Naming the FIFO with the widest mask does find it, which shows that the plain search above
  // left it out for its kind.
  const std::vector<DirEntry> any =
      files_.SearchDirectory(In("pipe.gb"), attribute::AnyEntry).Entries();
  ASSERT_EQ(any.size(), 1u);
  EXPECT_EQ(any[0].attributes.byte & (attribute::Archive | attribute::System), 0);
}

TEST_F(DirectorySearchTest, NamesOnlySearchAgreesWithTheFullOneOnEveryKindOfEntry) {
  WriteFile(In("sub/big.gb"), std::string(1000, 'x'));
  ASSERT_EQ(symlink("sub/big.gb", In("link.gb").c_str()), 0);
  ASSERT_EQ(symlink("sub", In("dirlink.gb").c_str()), 0);
  ASSERT_EQ(symlink("nothing-here", In("dangling.gb").c_str()), 0);
  // The link's own name is visible while its target's is hidden, a case in which two searches
  // could disagree about the hidden bit.
  ASSERT_EQ(symlink(".hidden", In("tohidden.gb").c_str()), 0);
  ASSERT_EQ(mkfifo(In("pipe.gb").c_str(), 0644), 0);
  // A braced list needs a single element type, so the zero mask is spelled as a uint8_t; a plain 0
  // would not compile here.
  for (const std::uint8_t mask : {attribute::PlainFiles, attribute::AnyEntry, attribute::Directory,
                                  attribute::System, attribute::Hidden, std::uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(mask));
    for (const char* pattern : {"*.*", "*.gb", "link.gb", "pipe.gb", "sub"}) {
      SCOPED_TRACE(pattern);
      // The two searches are compared with each other rather than with a fixed list, so this holds
      // the faster path to whatever the full entries say. Directly named entries are tried as well
      // as wildcards.
      EXPECT_EQ(files_.SearchDirectory(In(pattern), mask).Names(),
                NamesOf(files_.SearchDirectory(In(pattern), mask).Entries()));
    }
  }
}

TEST_F(DirectorySearchTest, FilesOpenInTheDirectoryTheSearchRead) {
  ASSERT_EQ(mkfifo(In("pipe.gb").c_str(), 0644), 0);
  DirectorySearch search = files_.SearchDirectory(In("*.gb"), attribute::AnyEntry);
  // Before the search has read its directory a name is opened by its path.
  EXPECT_TRUE(search.TryOpenRead("game.gb"));
  // Asking for the names makes the search read its directory. From here on names are opened inside
  // that directory rather than by path, which the rename below puts to the test.
  EXPECT_EQ(search.Names(),
            (std::vector<std::string>{".hidden.gb", "game.gb", "pipe.gb", "sub.gb"}));
  // The directory keeps its files even when its path names another one.
  const std::string moved = dir_.path() + "-moved";
  ASSERT_EQ(rename(dir_.path().c_str(), moved.c_str()), 0);
  ASSERT_EQ(mkdir(dir_.path().c_str(), 0755), 0);
  // The path now leads to an empty directory, so an open by path would find nothing; only the
  // directory the search holds on to still has the file.
  std::optional<File> game = search.TryOpenRead("game.gb");
  ASSERT_TRUE(game);
  // The file still reports the path the search was made with, although the directory has since
  // been moved.
  EXPECT_EQ(game->path(), In("game.gb"));
  char bytes[5];
  EXPECT_EQ(game->Read(bytes, 5), 5u);
  EXPECT_EQ(std::string(bytes, 5), "12345");
  EXPECT_EQ(game->SizeAtOpen(), 5u);
  game->Close();
  // Only regular files open; a name with a separator is taken as a path.
  EXPECT_FALSE(search.TryOpenRead("pipe.gb"));
  EXPECT_FALSE(search.TryOpenRead("sub.gb"));
  EXPECT_FALSE(search.TryOpenRead("missing.gb"));
  // A sibling of the test's folder that nothing makes, so the outcome never
  // depends on what else the machine's temporary folder holds.
  const std::string sibling = dir_.path().substr(dir_.path().rfind('/') + 1) + "-none";
  EXPECT_FALSE(search.TryOpenRead("../" + sibling));
  // Removes the empty directory and moves the original back, so that dir_ again names the
  // directory that holds the test's files.
  ASSERT_EQ(rmdir(dir_.path().c_str()), 0);
  ASSERT_EQ(rename(moved.c_str(), dir_.path().c_str()), 0);
}

// Passed to ReadHead, which hands it the file's size and reads the bytes only when the answer is
// true.
bool AnySize(std::uint64_t) {
  return true;
}
// Turns down any size, so ReadHead must return the size and leave the contents unread.
bool NoSize(std::uint64_t) {
  return false;
}

// One look at a file's head: its size in full, its first bytes up to the
// buffer's size, nothing read when the size is not wanted, and nothing for
// anything but a regular file (a FIFO does not block it), the same before
// and after the search has read its directory; the file is closed again.
TEST_F(FileSystemTest, ReadHeadGivesTheSizeAndTheFirstBytesOfARegularFile) {
  // No failure is set here; the object only counts the calls, to prove that unwanted contents are
  // not read and that files are closed.
  FailingSysCalls sys;
  posix::PosixFileSystem files(drives_, sys);
  // Replacing the first four letters keeps the length at 1000. A buffer of eight bytes must then
  // hold "HEAD" and four times "L".
  WriteFile(In("long.gb"), std::string(1000, 'L').replace(0, 4, "HEAD"));
  WriteFile(In("short.gb"), "tiny");
  ASSERT_EQ(mkfifo(In("pipe.gb").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(In("sub.gb").c_str(), 0755), 0);
  DirectorySearch search = files.SearchDirectory(In("*.gb"), attribute::AnyEntry);
  for (const bool after_read : {false, true}) {
    SCOPED_TRACE(after_read);
    if (after_read) {
      // The call matters as much as the check: it makes the search read its directory, so the
      // second pass opens names the other way. The four names are the two files, the pipe and the
      // directory.
      ASSERT_EQ(search.Names().size(), 4u);
    }
    std::array<std::uint8_t, 8> bytes{};
    const std::optional<FileHead> head = search.ReadHead("long.gb", bytes, AnySize);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size, 1000u);
    EXPECT_EQ(head->length, 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "HEADLLLL");
    const std::optional<FileHead> tiny = search.ReadHead("short.gb", bytes, AnySize);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->size, 4u);
    // The file is shorter than the buffer, so the length is the file's 4 and not the buffer's 8;
    // the bytes past it are no part of the head.
    EXPECT_EQ(tiny->length, 4u);
    const int reads = sys.Count(FailingSysCalls::Call::Read);
    const std::optional<FileHead> unwanted = search.ReadHead("long.gb", bytes, NoSize);
    ASSERT_TRUE(unwanted);
    EXPECT_EQ(unwanted->size, 1000u);
    EXPECT_EQ(unwanted->length, 0u);
    EXPECT_EQ(sys.Count(FailingSysCalls::Call::Read), reads);
    EXPECT_FALSE(search.ReadHead("pipe.gb", bytes, AnySize));
    EXPECT_FALSE(search.ReadHead("sub.gb", bytes, AnySize));
    EXPECT_FALSE(search.ReadHead("missing.gb", bytes, AnySize));
  }
  // A failed open is counted as well but leaves nothing to close. Each of the two passes asks once
  // for the missing file, hence the difference of two.
  EXPECT_EQ(sys.Count(FailingSysCalls::Call::Close),
            sys.Count(FailingSysCalls::Call::Open) - 2);  // less the two missing
}

// A failing read of a head is the read's error, naming the file, and the
// file is closed; no descriptor left is run-time error 4, never "no file".
TEST_F(FileSystemTest, ReadHeadReportsAFailingReadAndAnOpenWithoutDescriptors) {
  FailingSysCalls sys;
  posix::PosixFileSystem files(drives_, sys);
  WriteFile(In("game.gb"), "12345");
  DirectorySearch search = files.SearchDirectory(In("*.gb"), attribute::PlainFiles);
  // Reads the directory before any failure is set, so the failures below strike the file's own
  // calls.
  ASSERT_EQ(search.Names(), std::vector<std::string>{"game.gb"});
  std::array<std::uint8_t, 4> bytes{};
  sys.FailNth(FailingSysCalls::Call::Read, 1, EIO);
  const int closes = sys.Count(FailingSysCalls::Call::Close);
  try {
    search.ReadHead("game.gb", bytes, AnySize);
    // Without this line a read that wrongly succeeded would let the test pass.
    ADD_FAILURE() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::DiskReadError);
    // ReadHead was given only the name, yet the error carries the whole path.
    EXPECT_EQ(error.path(), In("game.gb"));
  }
  EXPECT_EQ(sys.Count(FailingSysCalls::Call::Close), closes + 1);
  // The 1 counts from this call on: the file was already opened once above, and it is the next
  // open that fails. Running out of descriptors must throw, where a missing file gives an empty
  // result.
  sys.FailNth(FailingSysCalls::Call::Open, 1, EMFILE);
  EXPECT_EQ(DosErrorOf([&] { search.ReadHead("game.gb", bytes, AnySize); }), 4);
}

TEST_F(FileSystemTest, SearchesGiveEveryNameInByteOrder) {
  // Names that share long beginnings, differ only past the eighth byte,
  // hold high bytes or are short.
  std::mt19937 random(6);
  std::vector<std::string> names = {"a",       "ab",   "abcdefgh", "abcdefgh1", "abcdefgh2",
                                    "abcdefg", "\xFF", "\x80x",    "~"};
  // Every third name gets the shared 14-byte beginning, so those names can be told apart only by
  // the bytes after it.
  for (int i = 0; i < 300; ++i) {
    std::string name = i % 3 == 0 ? "common-prefix-" : "";
    // Between 1 and 12 random bytes, so names fall on both sides of the eighth byte.
    const int length = 1 + static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) {
      char c;
      do {
        // The value runs from 1 to 255 because a zero byte would end the name. A slash would make
        // it a path, and a leading dot would hide the file from the plain search, so both are
        // drawn again.
        c = static_cast<char>(1 + random() % 255);
      } while (c == '/' || c == '.');
      name.push_back(c);
    }
    names.push_back(name);
  }
  // std::string compares its characters as unsigned bytes, which is the order the search promises.
  std::sort(names.begin(), names.end());
  // Short random names can repeat, but a directory holds a name only once, so duplicates must go
  // before the lists are compared.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) WriteFile(In(name), "x");
  EXPECT_EQ(files_.SearchDirectory(In("*"), attribute::PlainFiles).Names(), names);
  std::vector<std::string> found;
  for (const DirEntry& entry : files_.SearchDirectory(In("*"), attribute::PlainFiles).Entries()) {
    found.push_back(entry.name);
  }
  EXPECT_EQ(found, names);
}

TEST_F(DirectorySearchTest, StampTellsTheSameUnchangedFile) {
  // Searches afresh on each call, so each stamp shows the file as it is at that moment.
  const auto stamp_found = [&] {
    return files_.SearchDirectory(In("game.gb"), attribute::AnyEntry).Entries()[0].stamp;
  };
  std::optional<File> file = files_.TryOpenRead(In("game.gb"));
  ASSERT_TRUE(file);
  const FileStamp opened = file->StampAtOpen();
  file->Close();
  EXPECT_TRUE(opened.SameAs(stamp_found()));
  EXPECT_EQ(opened.size, 5);
  // Rewritten in place with the same size: the times tell.
  WriteFile(In("game.gb"), "54321");
  struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
  // Only the second element, the modification time, is set; the first leaves the access time
  // alone. A fixed value keeps the test independent of how finely the file system records time,
  // since a quick rewrite could otherwise carry the old time.
  later[1].tv_sec = 1'000'000'000;
  ASSERT_EQ(utimensat(AT_FDCWD, In("game.gb").c_str(), later, 0), 0);
  EXPECT_FALSE(opened.SameAs(stamp_found()));
  // Another file under the name.
  WriteFile(In("other"), "12345");
  // The name, the size and even the bytes match the file first opened, but it is a different file
  // on the host, and the stamp must say so.
  ASSERT_EQ(rename(In("other").c_str(), In("game.gb").c_str()), 0);
  EXPECT_FALSE(opened.SameAs(stamp_found()));
  // An empty stamp does not match even another empty one, so two unknown files are not taken for
  // the same.
  EXPECT_FALSE(FileStamp{}.SameAs(FileStamp{}));
}

// ---- Attributes ----

TEST_F(FileSystemTest, SavedAttributesRestoreThePermissionBitsExactly) {
  const std::vector<mode_t> modes = {0644, 0600, 0755, 0640, 0604, 0444, 0400, 0000, 0751};
  const std::string path = In("rom.gb");
  WriteFile(path, "data");
  for (mode_t mode : modes) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const std::optional<Attributes> saved = files_.GetAttributes(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->host_mode, mode);
    // Read-only means that nobody may write: 0444, 0400 and 0000 qualify, while 0604 does not
    // because its owner still can.
    EXPECT_EQ((saved->byte & attribute::ReadOnly) != 0, (mode & 0222) == 0);
    // Cleared for the rewrite: the owner may write.
    EXPECT_TRUE(files_.SetAttributes(path, Attributes{}));
    EXPECT_NE(FileMode(path) & 0200, 0u);
    // The saved host mode brings back what the attribute byte cannot express, such as the
    // difference between 0640 and 0604.
    EXPECT_TRUE(files_.SetAttributes(path, *saved));
    EXPECT_EQ(FileMode(path), mode);
  }
}

// Permission bits before the change, the attribute byte that is set, and the permission bits
// expected after it.
struct AttributeByteCase {
  mode_t before;
  std::uint8_t byte;
  mode_t after;
};

// Setting the attribute takes away the three write bits, so 0755 becomes 0555. Clearing it gives
// write permission to the owner only, so 0444 becomes 0644 and not 0666, and a file that is
// already writable keeps its bits.
TEST_F(FileSystemTest, ReadOnlyAttributeRemovesEveryWritePermission) {
  const std::vector<AttributeByteCase> cases = {
      {0666, attribute::ReadOnly, 0444},
      {0644, attribute::ReadOnly | attribute::Archive, 0444},
      {0755, attribute::ReadOnly, 0555},
      {0444, 0, 0644},  // cleared: the owner writes again
      {0400, attribute::Archive, 0600},
      {0664, 0, 0664},  // already writable: unchanged
      {0664, attribute::Archive | attribute::Hidden | attribute::System, 0664},
  };
  const std::string path = In("rom.gb");
  WriteFile(path, "data");
  for (const AttributeByteCase& c : cases) {
    SCOPED_TRACE(c.before);
    ASSERT_EQ(chmod(path.c_str(), c.before), 0);
    // The host mode is 0, so the attribute byte alone decides the outcome.
    EXPECT_TRUE(files_.SetAttributes(path, Attributes{c.byte, 0}));
    EXPECT_EQ(FileMode(path), c.after);
    // Hidden follows from a leading dot in the name, so setting the bit on "rom.gb" has no lasting
    // effect.
    EXPECT_EQ(files_.GetAttributes(path)->byte & attribute::Hidden, 0);
  }
}

TEST_F(FileSystemTest, AttributesOfHiddenFilesAndDirectories) {
  WriteFile(In(".secret"), "x");
  ASSERT_EQ(mkdir(In("dir").c_str(), 0755), 0);
  EXPECT_EQ(files_.GetAttributes(In(".secret"))->byte, attribute::Archive | attribute::Hidden);
  EXPECT_EQ(files_.GetAttributes(In("dir"))->byte, attribute::Directory);
  // A missing file gives no attributes instead of an error.
  EXPECT_FALSE(files_.GetAttributes(In("missing")));
}

// Setting attributes reports failure by returning false, for a missing file, a missing directory,
// a drive that stands for nothing and an empty path alike. Callers have to look at the result, as
// no exception will tell them.
TEST_F(FileSystemTest, SettingAttributesNeverThrows) {
  EXPECT_FALSE(files_.SetAttributes(In("missing"), Attributes{attribute::ReadOnly, 0}));
  EXPECT_FALSE(files_.SetAttributes(In("no/dir/file"), Attributes{}));
  EXPECT_FALSE(files_.SetAttributes("Q:\\FILE", Attributes{}));
  EXPECT_FALSE(files_.SetAttributes("", Attributes{}));
}

// ---- The read-only attribute holds for everybody ----

TEST_F(FileSystemTest, ReadOnlyFileCannotBeCreatedOverDeletedOrReplaced) {
  const std::string path = In("rom.gb");
  WriteFile(path, "original");
  // The host would let the superuser write to such a file, and lets anyone who may write to the
  // directory delete it. The refusals below therefore have to come from the file layer's own look
  // at the attribute.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(DosErrorOf([&] { files_.Create(path); }), 5);
  EXPECT_EQ(DosErrorOf([&] { files_.Delete(path); }), 5);
  EXPECT_EQ(DosErrorOf([&] { files_.CreateReplacement(path); }), 5);
  EXPECT_EQ(ReadFile(path), "original");
  EXPECT_EQ(FileMode(path), 0444u);
  // The refused replacement must not leave a half-made file beside the original.
  EXPECT_EQ(testing::ListDirectory(dir_.path()), std::vector<std::string>{"rom.gb"});
}

TEST_F(FileSystemTest, ReadOnlyTargetOfSymbolicLinkIsProtected) {
  WriteFile(In("rom.gb"), "original");
  ASSERT_EQ(chmod(In("rom.gb").c_str(), 0444), 0);
  ASSERT_EQ(symlink("rom.gb", In("link.gb").c_str()), 0);
  EXPECT_EQ(DosErrorOf([&] { files_.Create(In("link.gb")); }), 5);
  // The link itself is not write-protected, so the check has to look at the file it points to.
  EXPECT_EQ(DosErrorOf([&] { files_.CreateReplacement(In("link.gb")); }), 5);
  EXPECT_EQ(ReadFile(In("rom.gb")), "original");
}

TEST_F(FileSystemTest, WritableFilesAreCreatedAndDeleted) {
  const std::string path = In("rom.gb");
  WriteFile(path, "original content");
  {
    File file = files_.Create(path);
    // Creating over an existing file empties it at once, before anything is written.
    EXPECT_EQ(file.Size(), 0u);
    file.Write("new");
    file.Close();
  }
  EXPECT_EQ(ReadFile(path), "new");
  files_.Delete(path);
  EXPECT_FALSE(testing::PathExists(path));
}

// ---- DOS error numbers ----

TEST_F(FileSystemTest, FailuresGiveDosErrorNumbers) {
  WriteFile(In("file"), "x");
  ASSERT_EQ(mkdir(In("dir").c_str(), 0755), 0);
  // The calls are kept as functions so that each one runs inside DosErrorOf, not while the table
  // is being built.
  struct Case {
    const char* what;
    std::function<void()> call;
    int expected;
  };
  // The numbers are DOS codes: 2 for file not found, 3 for path not found, 5 for access denied.
  // The host gives ENOENT both for a missing file and for a missing directory, so the file layer
  // has to tell 2 from 3 itself. Going through a regular file as if it were a directory counts as
  // a bad path too.
  const std::vector<Case> cases = {
      {"open missing file", [&] { files_.OpenRead(In("missing")); }, 2},
      {"open in missing directory", [&] { files_.OpenRead(In("nodir/file")); }, 3},
      {"open below a file", [&] { files_.OpenRead(In("file/x")); }, 3},
      {"open a directory", [&] { files_.OpenRead(In("dir")); }, 5},
      {"open on no drive", [&] { files_.OpenRead("Q:\\GAME.GB"); }, 3},
      {"create in missing directory", [&] { files_.Create(In("nodir/file")); }, 3},
      {"create over a directory", [&] { files_.Create(In("dir")); }, 5},
      {"replace in missing directory", [&] { files_.CreateReplacement(In("nodir/f")); }, 3},
      {"replace a directory", [&] { files_.CreateReplacement(In("dir")); }, 5},
      {"replace a device", [&] { files_.CreateReplacement("/dev/null"); }, 5},
      {"delete missing file", [&] { files_.Delete(In("missing")); }, 2},
      {"delete in missing directory", [&] { files_.Delete(In("nodir/file")); }, 3},
      {"delete a directory", [&] { files_.Delete(In("dir")); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DosErrorOf(c.call), c.expected);
  }
}

TEST_F(FileSystemTest, ErrorNamesThePathAsGivenAndTheHostReason) {
  try {
    // A relative name is used on purpose: the error must show it unchanged, not expanded to a full
    // path.
    files_.OpenRead("missing.gb");
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::FileNotFound);
    EXPECT_EQ(error.path(), "missing.gb");
    EXPECT_EQ(error.host_reason(), std::strerror(ENOENT));
    EXPECT_NE(std::string(error.what()).find("missing.gb"), std::string::npos);
  }
  EXPECT_EQ(DescribeDosError(DosError::AccessDenied), "access denied");
  EXPECT_EQ(DescribeDosError(DosError::DiskWriteProtected), "disk is write-protected");
}

// A read-only file system refuses every change with EROFS.
TEST(FileSystemFaultTest, ReadOnlyFileSystemIsWriteProtected) {
  TempDir work, dir;
  const std::string path = dir.File("rom.gb");
  WriteFile(path, "content");
  FailingSysCalls sys;
  posix::DriveTable drives(work.path());
  posix::PosixFileSystem files(drives, sys);
  // Each failure is set just before the call it is meant for, so it cannot strike an earlier step.
  sys.FailNth(FailingSysCalls::Call::Open, 1, EROFS);
  EXPECT_EQ(DosErrorOf([&] { files.Create(path); }), 150);
  sys.FailNth(FailingSysCalls::Call::Unlink, 1, EROFS);
  EXPECT_EQ(DosErrorOf([&] { files.Delete(path); }), 150);
  // Here the new contents are written without trouble and only the final rename is refused. The
  // original must survive that, which the last check of the test confirms.
  sys.FailNth(FailingSysCalls::Call::Rename, 1, EROFS);
  EXPECT_EQ(DosErrorOf([&] {
              ReplacementFile file = files.CreateReplacement(path);
              file.Write("new");
              file.Commit(std::nullopt);
            }),
            150);
  EXPECT_EQ(ReadFile(path), "content");
}

TEST(FileSystemFaultTest, HostErrorsOfTheCallsGiveDosNumbers) {
  TempDir work, dir;
  const std::string path = dir.File("rom.gb");
  WriteFile(path, "content");
  struct Case {
    FailingSysCalls::Call call;
    int error_number;
    int expected;
  };
  // Write failures for a full disk, an oversized file or a device error all become 101, but EROFS
  // stays 150 whichever call reports it. A failing read is 100.
  const std::vector<Case> cases = {
      {FailingSysCalls::Call::Open, EROFS, 150},   {FailingSysCalls::Call::Open, EACCES, 5},
      {FailingSysCalls::Call::Write, ENOSPC, 101}, {FailingSysCalls::Call::Write, EFBIG, 101},
      {FailingSysCalls::Call::Write, EIO, 101},    {FailingSysCalls::Call::Write, EROFS, 150},
      {FailingSysCalls::Call::Read, EIO, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error_number));
    // A fresh object for each case, so no count or failure carries over from the one before.
    FailingSysCalls sys;
    posix::DriveTable drives(work.path());
    posix::PosixFileSystem files(drives, sys);
    sys.FailNth(c.call, 1, c.error_number);
    EXPECT_EQ(DosErrorOf([&] {
                // A read failure needs a file open for reading, while the open and write cases go
                // through creating one. With a failing open, Create throws before the write is
                // reached.
                if (c.call == FailingSysCalls::Call::Read) {
                  File file = files.OpenRead(path);
                  char buffer[16];
                  file.Read(buffer, sizeof buffer);
                } else {
                  File file = files.Create(dir.File("out.gb"));
                  file.Write("bytes");
                }
              }),
              c.expected);
    // Proves that the failure really struck; otherwise an unrelated error with the same number
    // could pass.
    EXPECT_EQ(sys.Triggered(), 1);
  }
}

// Status, permission, position and directory calls go through the seam
// too: each failure gives what the file layer promises for it.
TEST(FileSystemFaultTest, StatusPermissionSeekAndDirectoryCallsCanFail) {
  TempDir work, dir;
  const std::string path = dir.File("rom.gb");
  WriteFile(path, "content");
  using Call = FailingSysCalls::Call;
  // The outcome is returned as text so that yes-or-no results, error numbers and counts of names
  // fit in one table.
  struct Case {
    const char* what;
    Call call;
    int error_number;
    std::function<std::string(posix::PosixFileSystem&)> outcome;
    std::string expected;
  };
  // The quiet calls turn a host failure into an empty or false result, while a seek throws 100.
  // For a directory the reason decides: without descriptors the search throws 4, but a directory
  // that has gone counts as one without matches.
  const std::vector<Case> cases = {
      {"stat of a quiet attribute look", Call::Stat, EIO,
       [&](posix::PosixFileSystem& files) {
         return files.GetAttributes(path) ? "found" : "nothing";
       },
       "nothing"},
      {"status of a freshly opened file", Call::Stat, EIO,
       [&](posix::PosixFileSystem& files) {
         return files.TryOpenRead(path) ? "opened" : "nothing";
       },
       "nothing"},
      {"chmod of a quiet attribute change", Call::Chmod, EPERM,
       [&](posix::PosixFileSystem& files) {
         return files.SetAttributes(path, Attributes{attribute::ReadOnly, 0}) ? "set" : "refused";
       },
       "refused"},
      {"seek", Call::Lseek, EIO,
       [&](posix::PosixFileSystem& files) {
         return std::to_string(DosErrorOf([&] { files.OpenRead(path).Seek(3); }));
       },
       "100"},
      {"opendir out of descriptors", Call::OpenDir, EMFILE,
       [&](posix::PosixFileSystem& files) {
         return std::to_string(DosErrorOf(
             [&] { files.SearchDirectory(dir.File("*.*"), attribute::PlainFiles).Names(); }));
       },
       "4"},
      {"opendir of a directory that has gone", Call::OpenDir, ENOENT,
       [&](posix::PosixFileSystem& files) {
         return std::to_string(
             files.SearchDirectory(dir.File("*.*"), attribute::PlainFiles).Names().size());
       },
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingSysCalls sys;
    posix::DriveTable drives(work.path());
    posix::PosixFileSystem files(drives, sys);
    sys.FailNth(c.call, 1, c.error_number);
    EXPECT_EQ(c.outcome(files), c.expected);
    EXPECT_EQ(sys.Triggered(), 1);
  }
  // None of the failures changed the file.
  EXPECT_EQ(ReadFile(path), "content");
  // Asks the host directly, bypassing the layer under test, whether the refused chmod left the
  // owner's write permission in place.
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST(FileSystemFaultTest, ShortWriteIsDiskWriteError) {
  TempDir work, dir;
  FailingSysCalls sys;
  posix::DriveTable drives(work.path());
  posix::PosixFileSystem files(drives, sys);
  File file = files.Create(dir.File("out.gb"));
  // The host accepts none of the bytes and reports no error. That has to end as write error 101,
  // since repeating such a write might never finish.
  sys.ShortenNthWrite(1, 0);
  EXPECT_EQ(DosErrorOf([&] { file.Write("bytes"); }), 101);
}

TEST(FileSystemFaultTest, PartialWriteIsCompleted) {
  TempDir work, dir;
  FailingSysCalls sys;
  posix::DriveTable drives(work.path());
  posix::PosixFileSystem files(drives, sys);
  {
    File file = files.Create(dir.File("out.gb"));
    // The first write takes only three of the ten bytes, so the remaining seven need a second
    // call. That makes the two writes counted below and shows that the rest continues where the
    // first stopped.
    sys.ShortenNthWrite(1, 3);
    file.Write("0123456789");
    file.Close();
  }
  EXPECT_EQ(ReadFile(dir.File("out.gb")), "0123456789");
  EXPECT_EQ(sys.Count(FailingSysCalls::Call::Write), 2);
}

// ---- Open files ----

TEST_F(FileSystemTest, ClosedFileIsNotOpen) {
  WriteFile(In("rom.gb"), "abc");
  File file = files_.OpenRead(In("rom.gb"));
  file.Close();
  char buffer[4];
  EXPECT_EQ(DosErrorOf([&] { file.Read(buffer, 4); }), 103);
  // Closing twice is an error as well, not a silent repeat.
  EXPECT_EQ(DosErrorOf([&] { file.Close(); }), 103);
  // A file object that was never opened behaves like a closed one and gives 103.
  File never;
  EXPECT_EQ(DosErrorOf([&] { never.Write("x"); }), 103);
}

TEST_F(FileSystemTest, WriteToFileOpenForReadingIsDenied) {
  WriteFile(In("rom.gb"), "abc");
  File file = files_.OpenRead(In("rom.gb"));
  // The file on disk is writable; the write is denied because of how this file was opened.
  EXPECT_EQ(DosErrorOf([&] { file.Write("x"); }), 5);
  EXPECT_EQ(ReadFile(In("rom.gb")), "abc");
}

TEST_F(FileSystemTest, SeekPositionSizeAndReadsAtTheEnd) {
  WriteFile(In("rom.gb"), "0123456789");
  File file = files_.OpenRead(In("rom.gb"));
  EXPECT_EQ(file.Size(), 10u);
  file.Seek(6);
  EXPECT_EQ(file.Position(), 6u);
  char buffer[8] = {};
  // Eight bytes are asked for at position 6 of 10, so four come back. A short count is no error,
  // and the next read gives 0 with the position still at 10.
  EXPECT_EQ(file.Read(buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.Read(buffer, 8), 0u);
  EXPECT_EQ(file.Position(), 10u);
}

TEST_F(FileSystemTest, DirectoriesFifosAndDevicesAreNoFiles) {
  ASSERT_EQ(mkdir(In("dir").c_str(), 0755), 0);
  // Opening a FIFO that no writer holds would block a plain open.
  ASSERT_EQ(mkfifo(In("pipe").c_str(), 0644), 0);
  EXPECT_FALSE(files_.TryOpenRead(In("dir")));
  EXPECT_FALSE(files_.TryOpenRead(In("pipe")));
  // A device can be opened on the host, but it is no regular file and so is refused.
  EXPECT_FALSE(files_.TryOpenRead("/dev/null"));
  EXPECT_FALSE(files_.TryOpenRead(In("missing")));
  EXPECT_FALSE(files_.TryOpenRead(""));
  // The throwing form reports access denied where the trying form above gives nothing.
  EXPECT_EQ(DosErrorOf([&] { files_.OpenRead(In("pipe")); }), 5);
  WriteFile(In("rom.gb"), "x");
  EXPECT_TRUE(files_.TryOpenRead(In("rom.gb")));
}

TEST_F(FileSystemTest, FifoWithAWriterIsNotReadEither) {
  ASSERT_EQ(mkfifo(In("pipe").c_str(), 0644), 0);
  // A writer that never writes: a read would wait for it for ever.
  const int writer = open(In("pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // With a writer present the open itself could succeed, so the file has to be turned down for its
  // kind before any read is tried.
  EXPECT_FALSE(files_.TryOpenRead(In("pipe")));
  close(writer);
}

TEST_F(FileSystemTest, TextLinesEndInCarriageReturnAndLineFeed) {
  {
    File file = files_.Create(In("ZOBLIST.DOC"));
    GatheredWriter lines(file);
    lines.WriteTextLine("first");
    lines.WriteTextLine("");
    lines.WriteTextLine("\xFF last");
    // The writer gathers lines, so they must be handed over while the file is still open; a write
    // after Close fails with 103.
    lines.Flush();
    file.Close();
  }
  // The empty line still gets its own line end, and the 0xFF byte goes out unconverted.
  EXPECT_EQ(ReadFile(In("ZOBLIST.DOC")), "first\r\n\r\n\xFF last\r\n");
}

TEST_F(FileSystemTest, NamesArePassedUnchanged) {
  // High and control bytes, spaces and mixed case must reach the host as they are. The host test
  // reader looks for the very same bytes, so any folding would show.
  const std::string name = In("\xFF\x01 Odd Name.GB");
  {
    File file = files_.Create(name);
    file.Write("x");
    file.Close();
  }
  EXPECT_EQ(ReadFile(name), "x");
  EXPECT_TRUE(files_.TryOpenRead(name));
}

TEST_F(FileSystemTest, CurrentDirectoryIsTheHostsWorkingDirectory) {
  testing::ScopedChdir chdir(dir_.path());
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  // The result is the host's own path, not one in DOS form with a drive letter.
  EXPECT_EQ(files_.CurrentDirectory(), buffer);
}

// A folder of many thousand names: every entry comes once, with its own
// size, in byte order.
TEST_F(FileSystemTest, EntriesOfAFolderOfManyThousandFilesAreWhole) {
  std::vector<std::string> expected;
  for (int i = 0; i < 9000; ++i) {
    // Adding 100000 gives the numbers the same width, so counting order is also byte order and the
    // expected list needs no sorting.
    const std::string name = "n" + std::to_string(100000 + i);
    // Sizes run from 0 to 36 and differ between neighbours, so an entry that received the next
    // file's size would be noticed.
    WriteFile(In(name), std::string(static_cast<std::size_t>(i % 37), 'x'));
    expected.push_back(name);
  }
  const std::vector<DirEntry> entries =
      files_.SearchDirectory(dir_.path() + "/*.*", attribute::PlainFiles, NameMatch::Pattern)
          .Entries();
  // Stops here when the names differ, because the loop below takes the size to expect from the
  // position in the list.
  ASSERT_EQ(NamesOf(entries), expected);
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].size, i % 37) << i;
}

// A file ends where it stands; one opened for reading cannot be cut and
// stays as it was.
TEST_F(FileSystemTest, TruncateEndsTheFileAtItsPosition) {
  const std::string path = In("cut.bin");
  {
    File file = files_.Create(path);
    file.Write("0123456789");
    // The cut falls at the current position, not at the end of what was written: moving back to 6
    // leaves "012345" and drops four bytes.
    file.Seek(6);
    file.Truncate();
    EXPECT_EQ(file.Size(), 6u);
  }
  EXPECT_EQ(ReadFile(path), "012345");
  File reading = files_.OpenRead(path);
  reading.Seek(2);
  // Position 2 lies inside the file, so a cut that went through would leave "01" and the last
  // check would see it.
  EXPECT_THROW(reading.Truncate(), IoError);
  reading.Close();
  EXPECT_EQ(ReadFile(path), "012345");
}

}  // namespace
}  // namespace zobrix::posix
