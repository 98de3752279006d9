// The files noted for removal go when the run is stopped from outside, and
// only those.
#include "platform/windows/ending_cleanup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace zobrix::windows {
namespace {

// GetTempPathW gives a path that ends in a backslash, so the name can follow directly.
std::wstring TemporaryPath(const wchar_t* name) {
  wchar_t directory[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, directory);
  return std::wstring(directory) + name;
}

// CREATE_ALWAYS also empties a file left by an earlier run. The assertion leaves only this helper,
// so a caller goes on after a failure.
void MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The handle shares nothing, so while it is open the file can't be deleted.
  CloseHandle(file);
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(EndingCleanupTest, RemovesTheNotedFilesReadOnlyOnesTooAndForgetsThem) {
  const std::wstring work = TemporaryPath(L"zobrix-ending-work.$$$");
  const std::wstring temporary = TemporaryPath(L"zobrix-ending.tmp");
  MakeFile(work);
  // DeleteFileW refuses a read-only file, so the removal has to get past the attribute as well.
  MakeFile(temporary, FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(NoteRemoveOnEnding(RemoveOnEnding::WorkFile, work));
  ASSERT_TRUE(NoteRemoveOnEnding(RemoveOnEnding::ReplacementFile, temporary));
  RemoveNotedFiles();
  EXPECT_FALSE(Exists(work));
  EXPECT_FALSE(Exists(temporary));

  // The slots are empty now: a file made again under a noted name stays.
  MakeFile(work);
  RemoveNotedFiles();
  EXPECT_TRUE(Exists(work));
  DeleteFileW(work.c_str());
}

TEST(EndingCleanupTest, AForgottenOrReplacedSlotLeavesItsOldFileAlone) {
  const std::wstring first = TemporaryPath(L"zobrix-ending-first.tmp");
  const std::wstring second = TemporaryPath(L"zobrix-ending-second.tmp");
  const std::wstring kept = TemporaryPath(L"zobrix-ending-kept.$$$");
  MakeFile(first);
  MakeFile(second);
  MakeFile(kept);
  ASSERT_TRUE(NoteRemoveOnEnding(RemoveOnEnding::ReplacementFile, first));
  // A slot holds one path: the second note pushes out the first, whose file must then survive the
  // removal.
  ASSERT_TRUE(NoteRemoveOnEnding(RemoveOnEnding::ReplacementFile, second));
  ASSERT_TRUE(NoteRemoveOnEnding(RemoveOnEnding::WorkFile, kept));
  // Forgetting empties the slot but leaves the file, so the removal below has only the second file
  // to delete.
  ForgetRemoveOnEnding(RemoveOnEnding::WorkFile);
  RemoveNotedFiles();
  EXPECT_TRUE(Exists(first));
  EXPECT_FALSE(Exists(second));
  EXPECT_TRUE(Exists(kept));
  // These two files outlive the removal by design, so the test deletes them itself.
  DeleteFileW(first.c_str());
  DeleteFileW(kept.c_str());
}

TEST(EndingCleanupTest, APathTooLongToKeepIsRefused) {
  // Windows paths end at 32,767 characters, so 40,000 can't name a file; the refusal comes back as
  // false.
  EXPECT_FALSE(NoteRemoveOnEnding(RemoveOnEnding::WorkFile, std::wstring(40000, L'a')));
}

}  // namespace
}  // namespace zobrix::windows
