// Per-run work files on Windows: each run's own, the lock that shows a run
// alive, and the clean-up of the files of runs that have ended.
#include "platform/windows/work_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/files/work_file_name.h"
#include "platform/windows/ending_cleanup.h"
#include "platform/windows/random_token.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/temporary_file_record.h"
#include "platform/windows/wide_text.h"
#include "support/case_names.h"
#include "work_files_scratch.h"

namespace zobrix::windows {
namespace {

using testing::Exists;
using testing::IsReadOnly;
using testing::ListFolder;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

// The work file's host name: "ZOBRIX", the two FFh bytes as the blanks
// they show as, then the run's token before the extension.
const std::string WorkFileStem = "ZOBRIX  .";

// An empty text passes, as it holds no wrong character, so the caller has to check the length
// first.
bool IsLowerHex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The token of a run's work file path; empty when the path is no such
// file in the folder.
std::string TokenOfWorkFile(const std::string& folder, const std::string& path) {
  const std::string start = folder + "\\" + WorkFileStem;
  // 16 digits of token and 4 characters of extension follow the start. With the 9 characters of
  // the stem, a file name such as "ZOBRIX  .0123456789abcdef.$$$" has 29. The length is checked
  // first, so the cuts below stay within the path.
  if (path.size() != start.size() + 16 + 4 || path.rfind(start, 0) != 0 ||
      path.substr(path.size() - 4) != ".$$$") {
    return {};
  }
  const std::string token = path.substr(start.size(), 16);
  // A token with capitals gives the empty result as well, so the tests also hold runs to small hex
  // digits.
  return IsLowerHex(token) ? token : std::string();
}

// The token ties a lock to its work file: "0123456789abcdef" gives "run.0123456789abcdef.lock".
std::string LockName(const std::string& token) {
  return "run." + token + ".lock";
}

// The file held open without leave to delete it, as another program may
// hold a work file: no run can delete it while this lives.
ScopedHandle HoldOpen(const std::string& path) {
  // The share mode leaves out FILE_SHARE_DELETE, which makes a delete by anyone fail while the
  // handle is open. Reading is all it asks for, so it opens read-only files too.
  return ScopedHandle(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
}

// The DOS name is held as raw bytes, FFh included, and not as UTF-8.
struct NameCase {
  const char* name;
  std::string dos_name;
  bool is_work_file;
};

class WorkFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(WorkFileNameTest, IsKnownInAnyLetterCase) {
  EXPECT_EQ(IsWorkFileDosName(GetParam().dos_name), GetParam().is_work_file);
}

// A \x escape takes in every hex digit after it; here a backslash or a dot ends each one. The
// blanks that stand for the FFh bytes in the host name do not count in the DOS name, and neither
// does a name with a folder before it.
INSTANTIATE_TEST_SUITE_P(Names, WorkFileNameTest,
                         ::testing::Values(NameCase{"Exact", "ZOBRIX\xFF\xFF.$$$", true},
                                           NameCase{"LowerCase", "zobrix\xFF\xFF.$$$", true},
                                           NameCase{"MixedCase", "ZoBrIx\xFF\xFF.$$$", true},
                                           NameCase{"WithoutTheFFBytes", "ZOBRIX.$$$", false},
                                           NameCase{"BlanksForTheFFBytes", "ZOBRIX  .$$$", false},
                                           NameCase{"OtherExtension", "ZOBRIX\xFF\xFF.TMP", false},
                                           NameCase{"InAFolder", "X\\ZOBRIX\xFF\xFF.$$$", false},
                                           NameCase{"Empty", "", false}),
                         zobrix::testing::NameOfParam());

TEST(WindowsWorkFilesTest, EachRunHasAWorkFileOfItsOwnBehindItsLock) {
  ScratchFolder scratch;
  // Parents that are missing are made with the folder.
  const std::string work = scratch.File("local\\zobrix");
  WindowsWorkFiles first(work);
  // Both runs live in one process and share the folder, so nothing but their tokens can keep their
  // files apart.
  WindowsWorkFiles second(work);
  // Before its lock a run names the bare name: no run has made that file.
  EXPECT_EQ(first.HostPathOfWorkFile(), work + "\\" + WorkFileStem + "$$$");
  first.HoldLock();
  second.HoldLock();
  const std::string first_path = first.HostPathOfWorkFile();
  const std::string second_path = second.HostPathOfWorkFile();
  // Asking again gives the same path: the token is settled with the lock and stays for the run.
  EXPECT_EQ(first.HostPathOfWorkFile(), first_path);
  const std::string first_token = TokenOfWorkFile(work, first_path);
  const std::string second_token = TokenOfWorkFile(work, second_path);
  // An empty token would make a lock name that matches nothing, so the test stops here and shows
  // the path.
  ASSERT_FALSE(first_token.empty()) << first_path;
  ASSERT_FALSE(second_token.empty()) << second_path;
  EXPECT_NE(first_token, second_token);
  // The tokens are random, so the order of the two names is not known before sorting.
  std::vector<std::string> locks{LockName(first_token), LockName(second_token)};
  std::sort(locks.begin(), locks.end());
  // Just the two locks: asking for a work file's path does not make the file.
  EXPECT_EQ(ListFolder(work), locks);
}

TEST(WindowsWorkFilesTest, ALiveRunsLockIsOpenToNoOther) {
  ScratchFolder scratch;
  WindowsWorkFiles run(scratch.path());
  run.HoldLock();
  // The lock's name is not asked of the run but worked out from the token in its work file's path.
  const std::string token = TokenOfWorkFile(scratch.path(), run.HostPathOfWorkFile());
  const std::wstring lock = WideFromUtf8(scratch.File(LockName(token)));
  // Offers every kind of sharing, so a refusal can come only from the way the run itself holds the
  // lock.
  HANDLE other = ::CreateFileW(lock.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  // A wrong lock name would give an invalid handle too, with "file not found"; the error code
  // tells the two apart.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
}

TEST(WindowsWorkFilesTest, RunThatEndsWithoutAWorkFileLeavesNothing) {
  ScratchFolder scratch;
  {
    WindowsWorkFiles run(scratch.path());
    run.HoldLock();
    // Called for its effect alone: asking for the path must leave nothing behind when no file is
    // made.
    run.HostPathOfWorkFile();
    EXPECT_EQ(ListFolder(scratch.path()).size(), 1u);
  }
  // The inner block has ended the run, and its destructor has removed the lock.
  EXPECT_EQ(ListFolder(scratch.path()), std::vector<std::string>{});
}

// However a run ends in-process, its work file goes with it, read-only or
// not, and its lock after it.
TEST(WindowsWorkFilesTest, RunThatEndsWithItsWorkFileLeavesNothing) {
  // Windows refuses to delete a read-only file, so the second round passes only if the attribute
  // is cleared first.
  for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_READONLY}}) {
    ScratchFolder scratch;
    {
      WindowsWorkFiles run(scratch.path());
      run.HoldLock();
      WriteFile(run.HostPathOfWorkFile(), "a whole copy of the image", attributes);
      // The lock and the work file. This shows that the empty folder after the block is the run's
      // doing.
      EXPECT_EQ(ListFolder(scratch.path()).size(), 2u);
    }
    EXPECT_EQ(ListFolder(scratch.path()), std::vector<std::string>{}) << attributes;
  }
}

// A run that writes clears what ended runs left as soon as it takes its
// lock, before its own work file exists.
TEST(WindowsWorkFilesTest, TakingTheLockClearsWhatEndedRunsLeft) {
  ScratchFolder scratch, destination;
  // A fixed token plays a run that has ended: its lock is a plain file that no process holds open.
  const std::string token = "0123456789abcdef";
  const std::string temporary = MakeTemporaryFileName();
  WriteFile(destination.File(temporary), "half a commit");
  const std::string record = EncodeTemporaryFileRecord(destination.path(), temporary);
  // The record in the lock is what leads the clean-up from the work folder to the temporary file
  // in another folder.
  ASSERT_FALSE(record.empty());
  WriteFile(scratch.File(LockName(token)), record);
  WriteFile(scratch.File(WorkFileStem + token + ".$$$"), "left over", FILE_ATTRIBUTE_READONLY);
  WindowsWorkFiles run(scratch.path());
  // No call to DeleteAbandoned follows; taking the lock has to do the clearing by itself.
  run.HoldLock();
  EXPECT_EQ(ListFolder(scratch.path()).size(), 1u) << "only the new run's lock";
  EXPECT_FALSE(Exists(scratch.File(LockName(token))));
  EXPECT_FALSE(Exists(destination.File(temporary)));
}

// The lock must outlast the work file, as the clean-up finds work files through their locks. Were
// the lock deleted first, nothing would lead to the file again.
TEST(WindowsWorkFilesTest, WorkFileThatCannotBeDeletedKeepsItsLockUntilTheNextCleanUp) {
  ScratchFolder scratch;
  std::string token;
  // Declared outside the block so that the file is still held when the run's destructor tries to
  // delete it.
  ScopedHandle held;
  {
    WindowsWorkFiles run(scratch.path());
    run.HoldLock();
    const std::string path = run.HostPathOfWorkFile();
    token = TokenOfWorkFile(scratch.path(), path);
    WriteFile(path, "left over", FILE_ATTRIBUTE_READONLY);
    held = HoldOpen(path);
    // Without a valid handle the run could delete its file and the test would show nothing.
    ASSERT_TRUE(held.valid());
  }
  // Closed before the next clean-up, which could not delete the file otherwise.
  held.Close();
  // In the order ListFolder gives: "Z" sorts before "r".
  const std::vector<std::string> left{WorkFileStem + token + ".$$$", LockName(token)};
  EXPECT_EQ(ListFolder(scratch.path()), left);
  // Read-only locks go as well.
  ::SetFileAttributesW(WideFromUtf8(scratch.File(LockName(token))).c_str(),
                       FILE_ATTRIBUTE_READONLY);
  WindowsWorkFiles next(scratch.path());
  // Called without a lock of its own, so the folder can end up empty.
  next.DeleteAbandoned();
  EXPECT_EQ(ListFolder(scratch.path()), std::vector<std::string>{});
}

TEST(WindowsWorkFilesTest, WorkFileIsRemovedWhenTheRunIsStoppedWhileItMayExist) {
  ScratchFolder scratch;
  std::string forgotten;
  {
    WindowsWorkFiles ended(scratch.path());
    ended.HoldLock();
    // Kept because the path is needed after the run has gone.
    forgotten = ended.HostPathOfWorkFile();
    WriteFile(forgotten, "work");
  }
  // The run that ended no longer has its work file noted: a file under its
  // name now is another's.
  WriteFile(forgotten, "kept");
  // Takes no run as argument: it works on the files noted in this process, whichever object noted
  // them.
  RemoveNotedFiles();
  EXPECT_TRUE(Exists(forgotten));
  WindowsWorkFiles run(scratch.path());
  run.HoldLock();
  const std::string path = run.HostPathOfWorkFile();
  WriteFile(path, "work", FILE_ATTRIBUTE_READONLY);
  // What the console's control handler does when Ctrl+C ends the run.
  RemoveNotedFiles();
  // The run object is still alive here, so the file went through the noted path and not through
  // the destructor.
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(Exists(forgotten));
}

// A name that is no work file or lock of a run stays through every clean-up.
const std::vector<std::string>& OtherNames() {
  // Each name misses the pattern in one respect, such as 15 or 17 digits for 16, capitals in the
  // token, an ending after ".lock", or a stem without its blanks. The list is built on first use
  // and shared by reference.
  static const std::vector<std::string> names{
      "run.lock",
      "run.0123456789ABCDEF.lock",
      "run.0123456789abcde.lock",
      "run.0123456789abcdef0.lock",
      "run.0123456789abcdef.lock.txt",
      "ZOBRIX  .0123456789abcdef.tmp",
      "ZOBRIX.0123456789abcdef.$$$",
      "zobrix  .0123456789abcdef.$$$",
      ".zobrix-0123456789abcdef.tmp",
      "FIXED.GB",
  };
  return names;
}

// Puts files of an ended run, a live run and no run into one folder, then compares the whole
// listing, so a file too many shows as well as one too few.
TEST(WindowsWorkFilesCleanUpTest, DeletesEndedRunsFilesOnlyAndLeavesLiveRunsAndOtherNames) {
  ScratchFolder scratch, destination;
  const std::string work = scratch.path();
  // Each file holds its own name, so the last check can tell that its content is untouched too.
  for (const std::string& name : OtherNames()) WriteFile(scratch.File(name), name);
  // A work file whose lock has gone, and one under the bare name: no lock
  // names them, so they are nobody's work files and stay.
  const std::vector<std::string> unnamed{WorkFileStem + "$$$",
                                         WorkFileStem + "fedcba9876543210.$$$"};
  WriteFile(scratch.File(unnamed[1]), "lone", FILE_ATTRIBUTE_READONLY);
  WriteFile(scratch.File(unnamed[0]), "bare");
  {
    // The handle outlives the inner block, where the run ends, and closes with the outer one. The
    // run therefore leaves its work file and lock behind, and both can be deleted from then on.
    ScopedHandle held;
    {
      WindowsWorkFiles ended(work);
      ended.HoldLock();
      WriteFile(ended.HostPathOfWorkFile(), "ended");
      held = HoldOpen(ended.HostPathOfWorkFile());
    }
  }
  WindowsWorkFiles live(work);
  // Taking the lock clears ended runs' files as well, so the ended run's may go here already. The
  // cleaner then meets the live run's.
  live.HoldLock();
  const std::string live_path = live.HostPathOfWorkFile();
  WriteFile(live_path, "live");
  const std::string temporary = MakeTemporaryFileName();
  // Puts the temporary file's folder and name on record before the file is made, so at no moment
  // is there a file without a record.
  live.NoteTemporaryFile(destination.path(), temporary);
  WriteFile(destination.File(temporary), "new image");

  // Takes no lock, so it adds no file of its own to the listing.
  WindowsWorkFiles cleaner(work);
  cleaner.DeleteAbandoned();
  // A copy, as the shared list must stay as it is for the check at the end.
  std::vector<std::string> expected = OtherNames();
  expected.insert(expected.end(), unnamed.begin(), unnamed.end());
  const std::string live_token = TokenOfWorkFile(work, live_path);
  expected.push_back(WorkFileStem + live_token + ".$$$");
  expected.push_back(LockName(live_token));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListFolder(work), expected);
  EXPECT_EQ(ReadFile(live_path), "live");
  // It lies outside the work folder, so the listing above says nothing about it.
  EXPECT_EQ(ReadFile(destination.File(temporary)), "new image");
  for (const std::string& name : OtherNames()) EXPECT_EQ(ReadFile(scratch.File(name)), name);
}

TEST(WindowsWorkFilesCleanUpTest, ARunsOwnFilesAreLeftAlone) {
  ScratchFolder scratch;
  WindowsWorkFiles run(scratch.path());
  run.HoldLock();
  const std::string path = run.HostPathOfWorkFile();
  WriteFile(path, "mine");
  // The clean-up meets the run's own lock among the others and must pass over it, work file and
  // all.
  run.DeleteAbandoned();
  EXPECT_EQ(ReadFile(path), "mine");
  EXPECT_EQ(ListFolder(scratch.path()).size(), 2u);
}

// A forgotten file may have become the finished one, so a later clean-up must not follow an old
// record to it.
TEST(WindowsWorkFilesCleanUpTest, AForgottenTemporaryFileIsNotRemoved) {
  ScratchFolder scratch, destination;
  const std::string temporary = MakeTemporaryFileName();
  {
    // Declared before the run and so destroyed after it: the file is still held when the run ends,
    // and its lock stays for the next clean-up to read.
    ScopedHandle held;
    WindowsWorkFiles ended(scratch.path());
    // There is no call to HoldLock. Noting must take the lock itself, or the work file below would
    // get the bare name and stay through the clean-up.
    ended.NoteTemporaryFile(destination.path(), temporary);
    WriteFile(destination.File(temporary), "committed meanwhile");
    ended.ForgetTemporaryFile();
    WriteFile(ended.HostPathOfWorkFile(), "left over");
    held = HoldOpen(ended.HostPathOfWorkFile());
  }
  WindowsWorkFiles next(scratch.path());
  next.DeleteAbandoned();
  // The empty folder shows that the lock was found and dealt with, so the temporary file was not
  // spared just because the clean-up missed the run.
  EXPECT_EQ(ListFolder(scratch.path()), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(destination.File(temporary)), "committed meanwhile");
}

TEST(WindowsWorkFilesCleanUpTest, ANewRecordReplacesTheOldOneWhole) {
  ScratchFolder scratch, destination;
  // This folder's path is 37 characters longer than the destination's, which makes the first
  // record the longer one.
  const std::string deep = destination.MakeFolder("a folder with a long name of its own");
  const std::string first = MakeTemporaryFileName();
  const std::string second = MakeTemporaryFileName();
  {
    ScopedHandle held;
    WindowsWorkFiles ended(scratch.path());
    ended.NoteTemporaryFile(deep, first);
    // Stands for a file whose record has been replaced: it must stay, although its run has ended
    // and never called ForgetTemporaryFile.
    WriteFile(deep + "\\" + first, "renamed meanwhile");
    // The shorter record must not keep the end of the longer one.
    ended.NoteTemporaryFile(destination.path(), second);
    WriteFile(destination.File(second), "temporary");
    WriteFile(ended.HostPathOfWorkFile(), "left over");
    // Keeps the lock, and with it the second record, past the end of the run.
    held = HoldOpen(ended.HostPathOfWorkFile());
  }
  WindowsWorkFiles next(scratch.path());
  next.DeleteAbandoned();
  // The second file goes and the first stays, so the lock held the new record, readable and alone.
  EXPECT_FALSE(Exists(destination.File(second)));
  EXPECT_EQ(ReadFile(deep + "\\" + first), "renamed meanwhile");
  EXPECT_EQ(ListFolder(scratch.path()), std::vector<std::string>{});
}

TEST(WindowsWorkFilesCleanUpTest, AFolderUnderALockNameKeepsItsRunsFiles) {
  ScratchFolder scratch;
  const std::string token = "0123456789abcdef";
  // A folder cannot be a lock that a run has left, so it does not show that the run with this
  // token has ended.
  scratch.MakeFolder(LockName(token));
  WriteFile(scratch.File(WorkFileStem + token + ".$$$"), "work");
  WindowsWorkFiles cleaner(scratch.path());
  cleaner.DeleteAbandoned();
  // The work file stays too: without a proper lock to go by, the clean-up leaves it.
  const std::vector<std::string> kept{WorkFileStem + token + ".$$$", LockName(token)};
  EXPECT_EQ(ListFolder(scratch.path()), kept);
}

// An image under a lock's name is no lock: it stays, and so does the work
// file of its token.
TEST(WindowsWorkFilesCleanUpTest, AnImageUnderALockNameKeepsItsRunsFiles) {
  ScratchFolder scratch;
  const std::string token = "0123456789abcdef";
  // 262144 bytes, all 5Ah.
  const std::string image(256 * 1024, '\x5A');
  WriteFile(scratch.File(LockName(token)), image);
  WriteFile(scratch.File(WorkFileStem + token + ".$$$"), "work");
  WindowsWorkFiles cleaner(scratch.path());
  cleaner.DeleteAbandoned();
  const std::vector<std::string> kept{WorkFileStem + token + ".$$$", LockName(token)};
  EXPECT_EQ(ListFolder(scratch.path()), kept);
  // Compares the whole content, so a lock name cut short or written over would show, not just a
  // deleted one.
  EXPECT_EQ(ReadFile(scratch.File(LockName(token))), image);
}

// The names are UTF-8 here and are widened for the call.
struct RunFileNameCase {
  const char* name;
  std::string file_name;
  bool reserved;
};

class RunFileNameTest : public ::testing::TestWithParam<RunFileNameCase> {};

TEST_P(RunFileNameTest, IsReservedInAnyLetterCase) {
  // Needs no run: the answer rests on the name alone, not on the folder or on what is in it.
  EXPECT_EQ(WindowsWorkFiles::IsRunFileName(WideFromUtf8(GetParam().file_name)),
            GetParam().reserved);
}

// More is reserved than the clean-up deletes. A lock name in capitals and the bare work file name
// are both reserved here, yet files under them stay in the clean-up tests. A token of 15 digits or
// with a "g" in it is not reserved, nor is a temporary file's name.
INSTANTIATE_TEST_SUITE_P(
    Names, RunFileNameTest,
    ::testing::Values(RunFileNameCase{"Lock", "run.0123456789abcdef.lock", true},
                      RunFileNameCase{"LockInCapitals", "RUN.0123456789ABCDEF.LOCK", true},
                      RunFileNameCase{"WorkFile", WorkFileStem + "0123456789abcdef.$$$", true},
                      RunFileNameCase{"BareWorkFile", WorkFileStem + "$$$", true},
                      RunFileNameCase{"ShortToken", "run.0123456789abcde.lock", false},
                      RunFileNameCase{"NoHex", "run.0123456789abcdeg.lock", false},
                      RunFileNameCase{"Temporary", ".zobrix-0123456789abcdef.tmp", false},
                      RunFileNameCase{"Image", "FIXED.GB", false}),
    zobrix::testing::NameOfParam());

TEST(WindowsWorkFilesTest, TemporaryFileInAMissingFolderCannotBeNoted) {
  ScratchFolder scratch;
  // The work folder is missing as well, but a run makes that one itself; the temporary file's
  // folder has to exist.
  WindowsWorkFiles run(scratch.File("work"));
  const std::string name = MakeTemporaryFileName();
  // Caught by hand because the error's code and path are checked, not just its type.
  try {
    run.NoteTemporaryFile(scratch.File("missing"), name);
    // Reached only if nothing was thrown.
    ADD_FAILURE() << "noted";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error(), DosError::PathNotFound);
    // The error names the whole path of the temporary file, not just the missing folder.
    EXPECT_EQ(error.path(), scratch.File("missing") + "\\" + name);
  }
}

}  // namespace
}  // namespace zobrix::windows
