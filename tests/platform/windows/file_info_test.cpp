// Attribute bytes and stamps from what the system reports, on a table and on
// real files.
#include "platform/windows/file_info.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/scratch_folder.h"
#include "support/case_names.h"

namespace zobrix::windows {
namespace {

using zobrix::testing::OpenForReading;
using zobrix::testing::ScopedHandle;
using zobrix::testing::ScratchFolder;

// One row: the attribute word the system reports and the DOS byte it must become.
struct ByteCase {
  const char* name;
  DWORD win32;
  std::uint8_t dos;
};

class DosAttributeByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(DosAttributeByteTest, ReadsTheBitsDosKnows) {
  EXPECT_EQ(DosAttributeByte(GetParam().win32), GetParam().dos);
}

// Normal is a bit of its own in Win32, 0x80, and has to vanish from the byte. The combined row is
// 0x01 + 0x02 + 0x04 + 0x20 = 0x27, and in the last row just the archive bit of the six survives.
INSTANTIATE_TEST_SUITE_P(
    Attributes, DosAttributeByteTest,
    ::testing::Values(ByteCase{"Normal", FILE_ATTRIBUTE_NORMAL, 0x00},
                      ByteCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, 0x01},
                      ByteCase{"Hidden", FILE_ATTRIBUTE_HIDDEN, 0x02},
                      ByteCase{"System", FILE_ATTRIBUTE_SYSTEM, 0x04},
                      ByteCase{"Directory", FILE_ATTRIBUTE_DIRECTORY, 0x10},
                      ByteCase{"Archive", FILE_ATTRIBUTE_ARCHIVE, 0x20},
                      ByteCase{"ReadOnlyHiddenSystemArchive", 0x27, 0x27},
                      ByteCase{"OthersIgnored",
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY |
                                   FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                   FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE,
                               0x20}),
    zobrix::testing::NameOfParam());

// One row: the byte asked for, the word the file has now, and the word that should be set.
struct SetCase {
  const char* name;
  std::uint8_t dos;
  DWORD current;
  DWORD expected;
};

class Win32AttributesForTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(Win32AttributesForTest, SetsTheDosBitsAndKeepsTheOthers) {
  // The zero in second place means that no saved word comes along, so the byte decides the DOS
  // bits and the current word supplies the others.
  EXPECT_EQ(Win32AttributesToSet(Attributes{GetParam().dos, 0}, GetParam().current),
            GetParam().expected);
}

// Normal is valid only by itself, so it appears just when no other bit is left. In KeepsNotIndexed
// the byte 0x00 clears the current 0x21, and the not-indexed bit stays without it. 0x18 is the
// directory bit 0x10 and the label bit 0x08, neither of which can be set. Compressed is dropped
// from the last row because SetFileAttributesW can't set it.
INSTANTIATE_TEST_SUITE_P(
    Attributes, Win32AttributesForTest,
    ::testing::Values(
        SetCase{"NoneIsNormal", 0x00, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_NORMAL},
        SetCase{"ArchiveOnly", 0x20, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_ARCHIVE},
        SetCase{"ReadOnlyClearsArchive", 0x01, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY},
        SetCase{"HiddenSystem", 0x06, FILE_ATTRIBUTE_READONLY,
                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        SetCase{"DirectoryAndLabelBitsIgnored", 0x18, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
        SetCase{"KeepsNotIndexed", 0x00, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | 0x21,
                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
        SetCase{"KeepsTemporaryAndOffline", 0x20,
                FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_COMPRESSED,
                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE}),
    zobrix::testing::NameOfParam());

TEST(AttributesOfWin32Test, KeepsTheWholeWordForARestore) {
  const DWORD word =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const Attributes saved = AttributesOfWin32(word);
  // Hidden 0x02 and archive 0x20 make 0x22; the not-indexed bit has no place in the byte and lives
  // on in host_mode alone.
  EXPECT_EQ(saved.byte, 0x22);
  EXPECT_EQ(saved.host_mode, word);
  // Restored on a new file, the old word comes back whole.
  EXPECT_EQ(Win32AttributesToSet(saved, FILE_ATTRIBUTE_TEMPORARY), word);
  // A byte the program chose alone keeps what the file has.
  EXPECT_EQ(Win32AttributesToSet(Attributes{0x01, 0}, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | 0x20),
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  // Zero in host_mode stands for "no saved word", so even a plain file must save something else,
  // or a restore would be taken for a byte chosen by hand.
  EXPECT_NE(AttributesOfWin32(FILE_ATTRIBUTE_NORMAL).host_mode, 0u);
}

TEST(AttributesOfWin32Test, ASavedByteRestoredOnARealFileIsTheOldByte) {
  ScratchFolder folder(L"info");
  ASSERT_TRUE(folder.Write(L"game.gb", "rom"));
  const std::wstring path = folder.PathOf(L"game.gb");
  ASSERT_TRUE(::SetFileAttributesW(
      path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  const Attributes saved = AttributesOfWin32(::GetFileAttributesW(path.c_str()));
  // Read-only 0x01, hidden 0x02 and archive 0x20 make 0x23.
  EXPECT_EQ(saved.byte, 0x23);
  // Archive alone clears read-only and hidden, so the restore below has something to bring back.
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), Win32AttributesToSet(Attributes{0x20, 0}, 0)));
  EXPECT_EQ(DosAttributeByte(::GetFileAttributesW(path.c_str())), 0x20);
  ASSERT_TRUE(::SetFileAttributesW(
      path.c_str(), Win32AttributesToSet(saved, ::GetFileAttributesW(path.c_str()))));
  // The bytes are compared rather than the whole words, so bits outside DOS's set don't decide the
  // result.
  EXPECT_EQ(DosAttributeByte(::GetFileAttributesW(path.c_str())), saved.byte);
}

// Opens the file anew for each stamp. A failed open gives a default stamp instead of an assertion,
// so a test that relies on the file checks known() or a field.
FileStamp StampOfPath(const std::wstring& path) {
  ScopedHandle handle(OpenForReading(path));
  if (!handle.valid()) return FileStamp{};
  return StampOfHandle(handle.get());
}

TEST(StampOfHandleTest, TwoOpensOfTheSameUnchangedFileGiveEqualStamps) {
  ScratchFolder folder(L"stamp");
  ASSERT_TRUE(folder.Write(L"game.gb", "0123456789"));
  const FileStamp first = StampOfPath(folder.PathOf(L"game.gb"));
  const FileStamp second = StampOfPath(folder.PathOf(L"game.gb"));
  // Stops the test if the open failed, so that the comparisons below are between stamps of a real
  // file.
  ASSERT_TRUE(first.known());
  EXPECT_EQ(first.size, 10);
  EXPECT_TRUE(first.SameAs(second));
  EXPECT_NE(first.modified_ns, 0);
  EXPECT_NE(first.changed_ns, 0);
}

TEST(StampOfHandleTest, OtherFilesHaveOtherStamps) {
  ScratchFolder folder(L"stamp");
  ASSERT_TRUE(folder.Write(L"a.gb", "same"));
  // Same text and same size as the first file, so the two can't be told apart by their length.
  ASSERT_TRUE(folder.Write(L"b.gb", "same"));
  const FileStamp a = StampOfPath(folder.PathOf(L"a.gb"));
  const FileStamp b = StampOfPath(folder.PathOf(L"b.gb"));
  // Both files lie in one folder and so on one device; the inode has to make the difference.
  EXPECT_EQ(a.device, b.device);
  EXPECT_NE(a.inode, b.inode);
  EXPECT_FALSE(a.SameAs(b));
}

TEST(StampOfHandleTest, ARewriteOfTheSameSizeChangesTheStamp) {
  ScratchFolder folder(L"stamp");
  ASSERT_TRUE(folder.Write(L"game.gb", "0123456789"));
  const FileStamp before = StampOfPath(folder.PathOf(L"game.gb"));
  // Sharing nothing, this open succeeds only because the handle behind the first stamp is closed
  // again.
  ScopedHandle handle(::CreateFileW(folder.PathOf(L"game.gb").c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(handle.valid());
  DWORD written = 0;
  // Overwrites the first of the ten bytes, so the size stays 10 and can't give the change away.
  ASSERT_TRUE(::WriteFile(handle.get(), "X", 1, &written, nullptr));
  // The write time of 1 January 2001, whatever the clock's resolution.
  const std::uint64_t ticks = 126'227'808'000'000'000;
  // FILETIME holds the 64-bit count in two halves: the first cast keeps the low 32 bits, the shift
  // brings down the high ones.
  const FILETIME written_at{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(::SetFileTime(handle.get(), nullptr, nullptr, &written_at));
  // Taken from the handle already open, since it shares nothing and a second open for reading by
  // path would fail.
  const FileStamp after = StampOfHandle(handle.get());
  EXPECT_EQ(after.size, before.size);
  // FILETIME counts 100 ns steps from 1601, the stamp nanoseconds from 1970.
  // 126,227,808,000,000,000 less the 116,444,736,000,000,000 steps between the two is
  // 9,783,072,000,000,000, and times 100 that is the value here.
  EXPECT_EQ(after.modified_ns, 978'307'200'000'000'000);
  EXPECT_FALSE(after.SameAs(before));
}

TEST(StampOfHandleTest, AResizeChangesTheStamp) {
  ScratchFolder folder(L"stamp");
  ASSERT_TRUE(folder.Write(L"game.gb", "0123456789"));
  const FileStamp before = StampOfPath(folder.PathOf(L"game.gb"));
  ScopedHandle handle(::CreateFileW(folder.PathOf(L"game.gb").c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(handle.valid());
  LARGE_INTEGER end;
  end.QuadPart = 4;
  // SetEndOfFile cuts at the file pointer, so the pointer goes to 4 first; the ten bytes then
  // become four.
  ASSERT_TRUE(::SetFilePointerEx(handle.get(), end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(handle.get()));
  const FileStamp after = StampOfHandle(handle.get());
  EXPECT_EQ(after.size, 4);
  EXPECT_FALSE(after.SameAs(before));
}

TEST(StampOfHandleTest, ARenameOverTheNameGivesAnotherStamp) {
  ScratchFolder folder(L"stamp");
  ASSERT_TRUE(folder.Write(L"game.gb", "0123456789"));
  // The newcomer has the size and content of the file it replaces, so neither can explain a
  // different stamp.
  ASSERT_TRUE(folder.Write(L"new.tmp", "0123456789"));
  const FileStamp before = StampOfPath(folder.PathOf(L"game.gb"));
  ASSERT_TRUE(::MoveFileExW(folder.PathOf(L"new.tmp").c_str(), folder.PathOf(L"game.gb").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
  const FileStamp after = StampOfPath(folder.PathOf(L"game.gb"));
  // Without this a failed open after the rename could pass for a changed stamp.
  ASSERT_TRUE(after.known());
  EXPECT_FALSE(after.SameAs(before));
}

TEST(StampOfHandleTest, NoFileNoStamp) {
  // A handle that never opened gives a stamp that says so, not an error.
  EXPECT_FALSE(StampOfHandle(INVALID_HANDLE_VALUE).known());
}

}  // namespace
}  // namespace zobrix::windows
