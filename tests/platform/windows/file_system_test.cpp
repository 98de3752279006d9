// The Windows file layer: quiet and loud opens, read-only files refused for
// every user, attributes round trips, locked opens, long and non-ASCII names.
#include "platform/windows/file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>

#include <thread>
#include <vector>

#include "platform/windows/ending_cleanup.h"
#include "platform/windows/scratch_folder.h"
#include "platform/windows/wide_text.h"
#include "support/case_names.h"
#include "support/failing_win32_calls.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"
#include "support/working_folder.h"

namespace zobrix::windows {
namespace {

using testing::AttributesOfPath;
using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::TempDir;
using testing::TemporaryFilesIn;
using testing::Utf8Path;

// A file layer over a work directory of its own.
struct Layer {
  // Declared before the layer because members are built in order and the layer takes this path.
  // Destruction runs the other way, so the directory outlives the layer.
  TempDir work;
  WindowsFileSystem files{work.path()};
};

// Runs the operation and turns its IoError into a plain number for comparison; 0 means that
// nothing was thrown. Another kind of exception passes through and fails the test.
int DosErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const IoError& error) {
    // The enum's values serve as the DOS error numbers, so the cast is enough to match the 2, 3
    // and 5 in the tables.
    return static_cast<int>(error.error());
  }
  return 0;
}

TEST(WindowsFileSystemTest, AQuietOpenFindsNothingButRegularFiles) {
  ScratchFolder folder(L"quiet");
  ASSERT_TRUE(folder.MakeFolder(L"sub"));
  Layer layer;
  // An empty path counts as "not found" here too: a quiet open answers with an empty result where
  // OpenRead would throw.
  EXPECT_FALSE(layer.files.TryOpenRead(""));
  EXPECT_FALSE(layer.files.TryOpenRead(Utf8Path(folder.PathOf(L"missing.gb"))));
  EXPECT_FALSE(layer.files.TryOpenRead(Utf8Path(folder.PathOf(L"sub"))));
  // NUL is a device that the system would open gladly, so finding something to open isn't enough;
  // it must be a regular file.
  EXPECT_FALSE(layer.files.TryOpenRead("NUL"));
  EXPECT_FALSE(layer.files.TryOpenRead(Utf8Path(folder.PathOf(L"none\\x.gb"))));
}

struct OpenErrorCase {
  const char* name;
  // Without this GoogleTest would print the row as raw bytes, pointers included, which differ from
  // run to run.
  friend void PrintTo(const OpenErrorCase& c, std::ostream* out) { *out << c.name; }
  // Taken from the scratch folder, where the test makes just "sub"; "none" is left missing on
  // purpose.
  const wchar_t* relative;
  int expected;
};

class WindowsOpenReadErrorTest : public ::testing::TestWithParam<OpenErrorCase> {};

TEST_P(WindowsOpenReadErrorTest, NamesTheDosError) {
  ScratchFolder folder(L"open-errors");
  ASSERT_TRUE(folder.MakeFolder(L"sub"));
  Layer layer;
  const std::string path = Utf8Path(folder.PathOf(GetParam().relative));
  EXPECT_EQ(DosErrorOf([&] { layer.files.OpenRead(path); }), GetParam().expected);
}

// A missing last name gives 2, file not found; a missing folder on the way gives 3, path not
// found; a folder where a file is wanted gives 5, access denied.
INSTANTIATE_TEST_SUITE_P(Opens, WindowsOpenReadErrorTest,
                         ::testing::Values(OpenErrorCase{"MissingFile", L"missing.gb", 2},
                                           OpenErrorCase{"MissingFolder", L"none\\x.gb", 3},
                                           OpenErrorCase{"Folder", L"sub", 5}),
                         testing::NameOfParam());

// One row serves both operations, with the flag choosing which one runs, so creating and deleting
// are held to the same error numbers.
struct ChangeErrorCase {
  const char* name;
  bool create;  // else delete
  const wchar_t* relative;
  int expected;
  friend void PrintTo(const ChangeErrorCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsCreateDeleteErrorTest : public ::testing::TestWithParam<ChangeErrorCase> {};

TEST_P(WindowsCreateDeleteErrorTest, NamesTheDosError) {
  ScratchFolder folder(L"change-errors");
  ASSERT_TRUE(folder.MakeFolder(L"sub"));
  Layer layer;
  const std::string path = Utf8Path(folder.PathOf(GetParam().relative));
  EXPECT_EQ(DosErrorOf([&] {
              if (GetParam().create) {
                layer.files.Create(path);
              } else {
                layer.files.Delete(path);
              }
            }),
            GetParam().expected);
}

// There is no row for creating a missing file in a folder that exists, since that succeeds; the
// same name gives 2 when it is to be deleted.
INSTANTIATE_TEST_SUITE_P(
    Changes, WindowsCreateDeleteErrorTest,
    ::testing::Values(ChangeErrorCase{"CreateInMissingFolder", true, L"none\\x.gb", 3},
                      ChangeErrorCase{"CreateOverFolder", true, L"sub", 5},
                      ChangeErrorCase{"DeleteMissingFile", false, L"missing.gb", 2},
                      ChangeErrorCase{"DeleteInMissingFolder", false, L"none\\x.gb", 3},
                      ChangeErrorCase{"DeleteFolder", false, L"sub", 5}),
    testing::NameOfParam());

// Read-only holds for every user: Wine lets its root-like user write a
// read-only file, so the layer checks the attribute itself.
TEST(WindowsFileSystemTest, AReadOnlyFileIsNeitherCreatedOverDeletedNorReplaced) {
  ScratchFolder folder(L"read-only");
  ASSERT_TRUE(folder.Write(L"rom.gb", "original"));
  const std::wstring wide = folder.PathOf(L"rom.gb");
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  // Read back rather than assumed, because the system may report more bits than the one just set.
  const DWORD before = AttributesOfPath(wide);
  const std::string path = Utf8Path(wide);
  Layer layer;
  EXPECT_EQ(DosErrorOf([&] { layer.files.Create(path); }), 5);
  EXPECT_EQ(DosErrorOf([&] { layer.files.Delete(path); }), 5);
  // Nothing is written or committed: the refusal has to come when the replacement is asked for,
  // before any work is done.
  EXPECT_EQ(DosErrorOf([&] {
              layer.files.CreateReplacement(path, ReadOnlyDestination::Refuse, LinkRule::Follow);
            }),
            5);
  EXPECT_EQ(ReadWholeFile(wide), "original");
  EXPECT_EQ(AttributesOfPath(wide), before);
  // The refused replacement mustn't leave a temporary file beside the ROM either.
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

struct ReadOnlyReplaceCase {
  const char* name;
  friend void PrintTo(const ReadOnlyReplaceCase& c, std::ostream* out) { *out << c.name; }
  // What Commit is given. An empty optional means that no attributes were chosen, which isn't the
  // same as a chosen byte of 0.
  std::optional<Attributes> given;
  bool read_only_after;
};

class WindowsReadOnlyReplaceTest : public ::testing::TestWithParam<ReadOnlyReplaceCase> {};

TEST_P(WindowsReadOnlyReplaceTest, EndsReadOnlyOnlyWhenTheAttributesSaySo) {
  ScratchFolder folder(L"replace-read-only");
  ASSERT_TRUE(folder.Write(L"rom.gb", "original"));
  const std::wstring wide = folder.PathOf(L"rom.gb");
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  Layer layer;
  ReplacementFile replacement =
      layer.files.CreateReplacement(Utf8Path(wide), ReadOnlyDestination::Replace, LinkRule::Follow);
  replacement.Write("new content");
  replacement.Commit(GetParam().given);
  EXPECT_EQ(ReadWholeFile(wide), "new content");
  // Just the read-only bit is looked at, as other bits, such as archive under Wine, may be set
  // whatever was given.
  EXPECT_EQ((AttributesOfPath(wide) & FILE_ATTRIBUTE_READONLY) != 0, GetParam().read_only_after);
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

// The last two rows show the difference: Attributes{0, 0} asks for no bits and clears read-only,
// while nullopt takes over the destination's own bits and keeps it.
INSTANTIATE_TEST_SUITE_P(
    Replace, WindowsReadOnlyReplaceTest,
    ::testing::Values(ReadOnlyReplaceCase{"ReadOnlyGiven", Attributes{attribute::ReadOnly, 0},
                                          true},
                      ReadOnlyReplaceCase{"ArchiveGiven", Attributes{attribute::Archive, 0}, false},
                      ReadOnlyReplaceCase{"NoneGiven", Attributes{0, 0}, false},
                      ReadOnlyReplaceCase{"NothingGivenKeepsTheDestinations", std::nullopt, true}),
    testing::NameOfParam());

class WindowsAttributeRoundTripTest : public ::testing::TestWithParam<int> {};

// Wine keeps read-only in the file's mode and hidden and system in an
// extended attribute, but reports archive for every regular file and
// cannot clear it: the byte read back has the archive bit there.
TEST_P(WindowsAttributeRoundTripTest, GivesBackTheByteSetAndASavedByteRestored) {
  const auto byte = static_cast<std::uint8_t>(GetParam());
  ScratchFolder folder(L"attributes");
  ASSERT_TRUE(folder.Write(L"rom.gb", "x"));
  const std::string path = Utf8Path(folder.PathOf(L"rom.gb"));
  Layer layer;
  // Zero in second place means there is no saved word, so only the byte is asked for. The value
  // read back below has its word and goes through the restore path.
  ASSERT_TRUE(layer.files.SetAttributes(path, Attributes{byte, 0}));
  const std::optional<Attributes> saved = layer.files.GetAttributes(path);
  ASSERT_TRUE(saved);
  // Read-only, hidden and system exactly as set; archive as Wine has it.
  EXPECT_EQ(saved->byte, byte | attribute::Archive);

  // Changed, then restored from what was saved: the old byte again.
  ASSERT_TRUE(layer.files.SetAttributes(path, Attributes{0, 0}));
  // The file was set to 0 just before, so an equal byte can come only from this restore.
  ASSERT_TRUE(layer.files.SetAttributes(path, *saved));
  EXPECT_EQ(layer.files.GetAttributes(path)->byte, saved->byte);
}

// Four bits, 0x01, 0x02, 0x04 and 0x20, give 2 x 2 x 2 x 2 = 16 values. 0x08 and 0x10, label and
// directory, are left out because a file can't be given them.
INSTANTIATE_TEST_SUITE_P(EveryCombination, WindowsAttributeRoundTripTest,
                         ::testing::Values(0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x20,
                                           0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // A bare number has no name field to take, so the test's name is built
                           // from the value.
                           return testing::CaseName("Byte", static_cast<std::uint64_t>(info.param));
                         });

// Whether a file's access list lets everybody, or every user of the
// machine, in.
bool OpenToOthers(const std::wstring& path) {
  DWORD size = 0;
  ::GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  // The first call fails for want of a buffer, but it leaves the size needed in size.
  std::vector<unsigned char> buffer(size);
  // Whatever can't be read counts as open, here and below, so that the test for privacy can't pass
  // on an access list nobody saw.
  if (size == 0 ||
      !::GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), size, &size)) {
    return true;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  if (!::GetSecurityDescriptorDacl(buffer.data(), &present, &acl, &defaulted) || !present ||
      acl == nullptr) {
    return true;  // no access list at all: open to everybody
  }
  // A list that is present but empty lets nobody in, and with no entries to visit the loop falls
  // through to false.
  for (DWORD index = 0; index < acl->AceCount; ++index) {
    void* entry = nullptr;
    if (!::GetAce(acl, index, &entry)) return true;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    // Entries that deny or audit don't let anybody in. For the rest the rights themselves aren't
    // weighed: one allowing entry for such a group is enough.
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    // The SID lies inside the entry itself, beginning at SidStart, so that field's address is the
    // SID's.
    PSID sid = &allowed->SidStart;
    if (::IsWellKnownSid(sid, WinWorldSid) || ::IsWellKnownSid(sid, WinBuiltinUsersSid) ||
        ::IsWellKnownSid(sid, WinAuthenticatedUserSid)) {
      return true;
    }
  }
  return false;
}

TEST(WindowsFileSystemTest, TheWorkFileIsTheRunsOwnAndPrivate) {
  Layer layer;
  // The bytes 0xFF aren't valid UTF-8, so this name can't be turned into a host path as it stands;
  // the layer keeps the file in its work directory instead.
  const std::string work_file = std::string("C:\\ZOBRIX\xFF\xFF.$$$");
  // Other paths have no such host file, and the empty string says so.
  EXPECT_EQ(layer.files.HostFileOf("C:\\OTHER.GB"), "");
  File created = layer.files.Create(work_file);
  created.Write("work");
  created.Close();
  const std::string host = layer.files.HostFileOf(work_file);
  ASSERT_FALSE(host.empty());
  // With a start of 0 rfind can match only at the front, so this asks whether the host path begins
  // with the work directory.
  EXPECT_EQ(host.rfind(layer.work.path(), 0), 0u) << host;
  const std::wstring wide = windows::WideFromUtf8(host);
  EXPECT_EQ(ReadWholeFile(wide), "work");
  // Nobody but the user may open it. (Wine keeps an access list as the
  // Unix mode of the file, which it reads back as entries for the owner
  // and the group: neither lets others in, where a plain file there has
  // an entry for everybody.)
  EXPECT_FALSE(OpenToOthers(wide));

  // Made anew by a second create, read back by its DOS name, deleted.
  File again = layer.files.Create(work_file);
  again.Close();
  // The second create empties the file: the same host name is still there, but "work" is gone.
  EXPECT_EQ(ReadWholeFile(wide), "");
  EXPECT_TRUE(layer.files.TryOpenRead(work_file));
  layer.files.Delete(work_file);
  // The delete is checked by the host path, so it must have removed the real file and not just the
  // layer's knowledge of it.
  EXPECT_EQ(AttributesOfPath(wide), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsFileSystemTest, RelativePathsAndSlashesAreTakenAsTheSystemTakesThem) {
  ScratchFolder folder(L"relative");
  ASSERT_TRUE(folder.MakeFolder(L"sub"));
  ASSERT_TRUE(folder.Write(L"sub\\rom.gb", "image"));
  Layer layer;
  // Declared last and so destroyed first, which takes the process out of the scratch folder before
  // that object goes.
  const testing::WorkingFolder here(folder.path());
  EXPECT_TRUE(layer.files.TryOpenRead("sub/rom.gb"));
  EXPECT_TRUE(layer.files.TryOpenRead("sub\\rom.gb"));
  ReplacementFile replacement =
      layer.files.CreateReplacement("sub/rom.gb", ReadOnlyDestination::Refuse, LinkRule::Follow);
  replacement.Write("new");
  replacement.Commit(std::nullopt);
  EXPECT_EQ(ReadWholeFile(folder.PathOf(L"sub\\rom.gb")), "new");
  // Looked for in "sub" and not in the working folder, because that is where the destination lies.
  EXPECT_TRUE(TemporaryFilesIn(folder.PathOf(L"sub")).empty());
}

TEST(WindowsFileSystemTest, AReplacementInProgressIsRemovedWhenTheRunIsStopped) {
  ScratchFolder folder(L"stopped");
  ASSERT_TRUE(folder.Write(L"rom.gb", "image"));
  // Declared before the layer that is handed it, so it is still there while the layer's objects
  // clean up.
  testing::FailingWin32Calls calls;
  TempDir work;
  WindowsFileSystem files(work.path(), calls);
  {
    ReplacementFile replacement = files.CreateReplacement(
        Utf8Path(folder.PathOf(L"rom.gb")), ReadOnlyDestination::Refuse, LinkRule::Follow);
    replacement.Write("half written");
    // Exactly one temporary file must exist now, or its absence at the end would prove nothing.
    ASSERT_EQ(TemporaryFilesIn(folder.path()).size(), 1u);
    // What the console's control handler does when Ctrl+C ends the run;
    // the file goes once the ending process has closed it. The layer's
    // own removal fails here, so only the handler's can remove it.
    RemoveNotedFiles();
    // Armed last, so that the first delete through these calls from here on is the replacement's
    // own, made when it goes out of scope uncommitted.
    calls.FailNth(testing::FailingWin32Calls::Call::Delete, 1, ERROR_ACCESS_DENIED);
  }
  // One triggered failure proves that the layer did try to delete the file and was refused.
  EXPECT_EQ(calls.Triggered(), 1);
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
  // The half-written text never reached the destination, since nothing was committed.
  EXPECT_EQ(ReadWholeFile(folder.PathOf(L"rom.gb")), "image");
}

TEST(WindowsFileSystemTest, AttributesOfAMissingFileAreNothingAndSetFailsQuietly) {
  ScratchFolder folder(L"missing-attributes");
  Layer layer;
  const std::string path = Utf8Path(folder.PathOf(L"missing.gb"));
  // A missing file gives an empty result here and false below; neither call throws.
  EXPECT_FALSE(layer.files.GetAttributes(path));
  EXPECT_FALSE(layer.files.SetAttributes(path, Attributes{attribute::ReadOnly, 0}));
}

TEST(WindowsFileSystemTest, ALockedOpenOfAFileAnotherRunHoldsIsRefusedAtOnceOrWaits) {
  ScratchFolder folder(L"locked");
  ASSERT_TRUE(folder.Write(L"rom.gb", "first"));
  const std::string path = Utf8Path(folder.PathOf(L"rom.gb"));
  // Two runs of one user share the work folder, where the lock is.
  Layer one;
  // Built on the first layer's work path, not on a Layer of its own: with separate work folders
  // the two would never see each other's lock.
  WindowsFileSystem two{one.work.path()};
  std::optional<File> held = one.files.TryOpenLocked(path, LockWait::Wait, {});
  ASSERT_TRUE(held);
  try {
    two.TryOpenLocked(path, LockWait::DoNotWait, {});
    // Reached only if the second lock was granted, as a refusal throws on the line above.
    FAIL() << "a held file was locked twice";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::AccessDenied);
    // Compares the texts and not the pointers. The reason is what tells a file in use from other
    // cases of access denied.
    EXPECT_STREQ(error.host_reason().c_str(), FileInUseReason);
  }
  // The holder commits a new file under the name and lets go: the waiting
  // run locks and reads the new file, not the old one.
  std::string commit_error;
  // The holder works on a thread of its own because the main thread is about to block in the
  // waiting open.
  std::thread holder([&] {
    ::Sleep(200);
    // An exception that left the thread would end the whole test program, so an IoError is kept as
    // text and checked after the join.
    try {
      ReplacementFile replacement =
          one.files.CreateReplacement(path, ReadOnlyDestination::Refuse, LinkRule::Follow);
      replacement.Write("second");
      // The check carries the stamp the file had when it was locked, and the holder's own open
      // file.
      replacement.Commit(std::nullopt, CommitCheck{held->StampAtOpen(), {&*held}});
    } catch (const IoError& error) {
      commit_error = error.what() + std::string(": ") + error.host_reason();
    }
    // Outside the try, so the lock is let go even when the commit threw; otherwise the main thread
    // would wait on.
    held->Close();
  });
  std::optional<File> waited = two.TryOpenLocked(path, LockWait::Wait, {});
  // Joined before commit_error is read, so the two threads never touch the string at once.
  holder.join();
  EXPECT_EQ(commit_error, "");
  ASSERT_TRUE(waited);
  char buffer[16];
  const std::uint32_t got = waited->Read(buffer, sizeof buffer);
  // Read adds no terminator, so the string is built from the count it returned.
  EXPECT_EQ(std::string(buffer, got), "second");
  // "second" has 6 bytes and "first" 5, so a stamp taken from the replaced file would show.
  EXPECT_EQ(waited->StampAtOpen().size, 6);
}

TEST(WindowsFileSystemTest, TheRunsOwnOpenInputIsReplacedInPlace) {
  ScratchFolder folder(L"in-place");
  ASSERT_TRUE(folder.Write(L"rom.gb", "old image"));
  const std::wstring wide = folder.PathOf(L"rom.gb");
  Layer layer;
  std::optional<File> input = layer.files.TryOpenLocked(Utf8Path(wide), LockWait::Wait, {});
  ASSERT_TRUE(input);
  ReplacementFile replacement =
      layer.files.CreateReplacement(Utf8Path(wide), ReadOnlyDestination::Refuse, LinkRule::Follow);
  replacement.Write("new image");
  // The input is still open and locked at this point; naming it in the check marks it as the run's
  // own, and the commit has to succeed around it.
  replacement.Commit(std::nullopt, CommitCheck{input->StampAtOpen(), {&*input}});
  input->Close();
  EXPECT_EQ(ReadWholeFile(wide), "new image");
  EXPECT_TRUE(TemporaryFilesIn(folder.path()).empty());
}

std::wstring LastName(const std::wstring& path) {
  // For sub\x.gb the backslash is at 3 and the name starts at 4. With no backslash, npos + 1 wraps
  // to 0 and the whole text comes back.
  return path.substr(path.rfind(L'\\') + 1);
}

struct NameCase {
  const char* name;
  friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }
  const wchar_t* file_name;
};

// The folders a name in the scratch folder lies in, made and removed with
// the long path prefix (the program's path stays without one).
class NestedFolders {
 public:
  // Makes one folder for each backslash, outermost first: a\b\c.gb gives base\a, then base\a\b,
  // and the file itself isn't made. A name without a backslash makes nothing.
  NestedFolders(const std::wstring& base, const std::wstring& relative) {
    for (std::size_t slash = relative.find(L'\\'); slash != std::wstring::npos;
         slash = relative.find(L'\\', slash + 1)) {
      made_.push_back(L"\\\\?\\" + base + L"\\" + relative.substr(0, slash));
      ::CreateDirectoryW(made_.back().c_str(), nullptr);
    }
  }
  ~NestedFolders() {
    // Innermost first, because RemoveDirectoryW takes only an empty folder. For the same reason
    // the test has to delete its file before this runs.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::RemoveDirectoryW(it->c_str());
  }
  // A copy would try to remove the same folders a second time.
  NestedFolders(const NestedFolders&) = delete;
  NestedFolders& operator=(const NestedFolders&) = delete;

 private:
  // Full prefixed paths in the order they were made, which the destructor walks backwards.
  std::vector<std::wstring> made_;
};

class WindowsNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindowsNamesTest, AreCreatedReadFoundReplacedAndDeletedInUtf8) {
  ScratchFolder folder(L"names");
  // Declared after the scratch folder, so the nested folders are removed while it still exists.
  const NestedFolders folders(folder.path(), GetParam().file_name);
  const std::string path = Utf8Path(folder.PathOf(GetParam().file_name));
  // The test's own reads need no limit of their own.
  const std::wstring wide = L"\\\\?\\" + folder.PathOf(GetParam().file_name);
  Layer layer;
  File created = layer.files.Create(path);
  created.Write("bytes");
  // Closed before the test's own read, which goes past the layer and looks at what is really in
  // the file.
  created.Close();
  EXPECT_EQ(ReadWholeFile(wide), "bytes");

  File read = layer.files.OpenRead(path);
  char buffer[8];
  // The buffer has room for 8 bytes, but the read stops at the end of the file with 5.
  EXPECT_EQ(read.Read(buffer, sizeof buffer), 5u);
  read.Close();

  const std::optional<DirEntry> found =
      layer.files.SearchDirectory(path, attribute::AnyEntry, NameMatch::Literal).FirstEntry();
  ASSERT_TRUE(found);
  // The entry holds the last name alone, in UTF-8, and not the path that was searched for.
  EXPECT_EQ(found->name, Utf8Path(LastName(GetParam().file_name)));
  EXPECT_EQ(found->size, 5u);

  ReplacementFile replacement =
      layer.files.CreateReplacement(path, ReadOnlyDestination::Refuse, LinkRule::Follow);
  replacement.Write("replaced");
  replacement.Commit(std::nullopt);
  EXPECT_EQ(ReadWholeFile(wide), "replaced");

  layer.files.Delete(path);
  EXPECT_EQ(AttributesOfPath(wide), INVALID_FILE_ATTRIBUTES);
}

// The long name is 258 characters by itself, so the scratch folder's path in front takes it past
// MAX_PATH's 260, while each part stays within the 255 a single name may have. The other two names
// have characters outside ASCII, whose UTF-8 and UTF-16 forms differ in length.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsNamesTest,
    ::testing::Values(NameCase{"Accented", L"caf\u00e9 \u00e9t\u00e9.gb"},
                      NameCase{"Japanese", L"\u30dd\u30b1\u30e2\u30f3\u30ab\u30fc\u30c9.gb"},
                      NameCase{"LongPath",
                               L"a-folder-name-of-fifty-characters-to-pass-the-limit\\"
                               L"another-folder-name-of-fifty-characters-to-go-on\\"
                               L"and-a-third-folder-name-of-fifty-characters-here\\"
                               L"a-fourth-folder-name-of-fifty-characters-too-ok\\"
                               L"a-fifth-folder-name-of-fifty-characters-at-last\\"
                               L"rom-image.gb"}),
    testing::NameOfParam());

}  // namespace
}  // namespace zobrix::windows
