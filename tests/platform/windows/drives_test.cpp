// Drives and paths on Windows: the CD-ROM probe of a prefix without a
// CD-ROM drive, the current directory and expanded paths on C: and Z:.
#include "platform/windows/drives.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows/scratch_folder.h"
#include "platform/windows/wide_text.h"
#include "support/case_names.h"

namespace zobrix::windows {
namespace {

using zobrix::testing::ScratchFolder;

TEST(CdromProbeTest, APrefixWithoutACdromDriveReportsNone) {
  // The tests' Wine prefix has C: and Z:, both fixed drives; the prefix
  // with CD-ROM drives is cdrom_probe_e2e.sh's.
  int cdroms = 0;
  // Each letter is asked for, and one with no drive behind it gives another drive type and adds
  // nothing to the count.
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    // GetDriveTypeW takes a root with its trailing backslash, so the text is letter, colon,
    // backslash and terminator, such as C:\.
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    if (::GetDriveTypeW(root) == DRIVE_CDROM) ++cdroms;
  }
  // The system's own answer is settled first, so a changed prefix stops the test here and isn't
  // mistaken for a wrong probe.
  ASSERT_EQ(cdroms, 0) << "the test prefix was given a CD-ROM drive";
  const CdromDrives drives = QueryWindowsCdromDrives();
  EXPECT_EQ(drives.count, 0);
  // With a count of 0 the first drive must be 0 too, so "none" has one fixed form.
  EXPECT_EQ(drives.first, 0);
}

// Sets the current directory for its lifetime.
class CurrentDirectoryIn {
 public:
  // The current directory belongs to the whole process, so the old one is read before the change
  // and the destructor puts it back.
  explicit CurrentDirectoryIn(const std::wstring& directory) {
    // Given no buffer, the call returns the length needed with the terminator, 11 for C:\windows.
    saved_.resize(::GetCurrentDirectoryW(0, nullptr));
    // Once the text is copied the call returns the length without the terminator, 10 for
    // C:\windows, and this resize drops the spare character.
    saved_.resize(::GetCurrentDirectoryW(static_cast<DWORD>(saved_.size()), saved_.data()));
    // A constructor can't hold a fatal assertion, so the outcome is kept for the tests to assert
    // through changed().
    changed_ = ::SetCurrentDirectoryW(directory.c_str()) != 0;
  }
  ~CurrentDirectoryIn() { ::SetCurrentDirectoryW(saved_.c_str()); }
  CurrentDirectoryIn(const CurrentDirectoryIn&) = delete;
  CurrentDirectoryIn& operator=(const CurrentDirectoryIn&) = delete;
  bool changed() const { return changed_; }

 private:
  std::wstring saved_;
  bool changed_ = false;
};

TEST(CurrentDirectoryTest, IsTheSystemsInUtf8) {
  ScratchFolder folder(L"cwd-\u00E9");
  // Declared after the folder and so destroyed before it: the process has left the directory by
  // the time the folder object goes.
  CurrentDirectoryIn in(folder.path());
  ASSERT_TRUE(in.changed());
  EXPECT_EQ(WindowsCurrentDirectory(), Utf8FromWide(folder.path()));
}

TEST(CurrentDirectoryTest, TheRootOfADriveEndsInABackslash) {
  CurrentDirectoryIn in(L"C:\\");
  ASSERT_TRUE(in.changed());
  // The backslash matters at a root: C: alone would mean the current directory on that drive.
  EXPECT_EQ(WindowsCurrentDirectory(), "C:\\");
}

struct ExpandCase {
  const char* name;
  const char* path;
  const char* expanded;
};

class ExpandWindowsPathTest : public ::testing::TestWithParam<ExpandCase> {};

// The current directory is C:\windows, where Wine has one of its own.
TEST_P(ExpandWindowsPathTest, GivesTheFullUpperCaseForm) {
  CurrentDirectoryIn in(L"C:\\windows");
  ASSERT_TRUE(in.changed());
  EXPECT_EQ(ExpandWindowsPath(GetParam().path), GetParam().expanded);
}

// In the dotted case the single dot drops out, "a" and ".." cancel, and the doubled backslash
// counts as one, which leaves Z:\TMP\B.GB. A drive-relative name on Z: lands in that drive's root,
// not in C:\windows, and Q: shows that the drive needn't exist.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExpandWindowsPathTest,
    ::testing::Values(
        ExpandCase{"RelativeName", "game.gb", "C:\\WINDOWS\\GAME.GB"},
        ExpandCase{"RelativeFolder", "roms\\Tetris.gb", "C:\\WINDOWS\\ROMS\\TETRIS.GB"},
        ExpandCase{"Empty", "", "C:\\WINDOWS"}, ExpandCase{"Dot", ".", "C:\\WINDOWS"},
        ExpandCase{"Parent", "..\\game.gb", "C:\\GAME.GB"},
        ExpandCase{"RootOfTheDrive", "\\game.gb", "C:\\GAME.GB"},
        ExpandCase{"DriveRelativeOnTheCurrentDrive", "C:game.gb", "C:\\WINDOWS\\GAME.GB"},
        ExpandCase{"WineRootDrive", "z:\\tmp\\Game.gb", "Z:\\TMP\\GAME.GB"},
        ExpandCase{"ForwardSlashes", "z:/tmp/roms/x.gbc", "Z:\\TMP\\ROMS\\X.GBC"},
        ExpandCase{"DotsAndDoubleSlashes", "z:\\tmp\\.\\a\\..\\\\b.gb", "Z:\\TMP\\B.GB"},
        ExpandCase{"DriveRelativeOnAnother", "Z:game.gb", "Z:\\GAME.GB"},
        ExpandCase{"MissingDrive", "q:\\roms\\a.gb", "Q:\\ROMS\\A.GB"},
        // Only ASCII letters change case.
        ExpandCase{"Utf8NameKeepsItsCase", "z:\\tmp\\\xC3\xA9t\xC3\xA9.gb",
                   "Z:\\TMP\\\xC3\xA9T\xC3\xA9.GB"},
        ExpandCase{"LongPrefixLeftOut", "\\\\?\\C:\\Roms\\a.gb", "C:\\ROMS\\A.GB"},
        ExpandCase{"NetworkPath", "\\\\server\\share\\a.gb", "\\\\SERVER\\SHARE\\A.GB"}),
    zobrix::testing::NameOfParam());

TEST(ExpandWindowsPathLongTest, APathLongerThanMaxPathExpandsWhole) {
  std::string component(100, 'a');
  // The length is 3 + 100 + 1 + 100 + 1 + 100 + 5 = 310 characters, past MAX_PATH's 260.
  const std::string path = "z:\\" + component + "\\" + component + "\\" + component + "\\x.gb";
  std::string expected = "Z:\\" + std::string(100, 'A');
  // Both substr calls read the string while it holds one component, so each adds a backslash and
  // 100 letters.
  expected += expected.substr(2) + expected.substr(2) + "\\X.GB";
  EXPECT_EQ(ExpandWindowsPath(path), expected);
}

TEST(SystemPathOfTest, AShortPathStaysAsItIs) {
  EXPECT_EQ(SystemPathOf(L"roms\\game.gb"), L"roms\\game.gb");
  EXPECT_EQ(SystemPathOf(L"C:/roms/game.gb"), L"C:/roms/game.gb");
}

TEST(SystemPathOfTest, ALongPathGetsTheLongPrefixOnItsFullForm) {
  const std::wstring component(100, L'a');
  const std::wstring inside = component + L"\\" + component + L"\\" + component + L"\\x.gb";
  // The system doesn't parse a path with this prefix, so the slash must already be a backslash.
  // The drive letter keeps its case, unlike in ExpandWindowsPath.
  EXPECT_EQ(SystemPathOf(L"z:/" + inside), L"\\\\?\\z:\\" + inside);
  EXPECT_EQ(SystemPathOf(L"\\\\server\\share\\" + inside), L"\\\\?\\UNC\\server\\share\\" + inside);
  const std::wstring prefixed = L"\\\\?\\C:\\" + inside;
  EXPECT_EQ(SystemPathOf(prefixed), prefixed);
}

}  // namespace
}  // namespace zobrix::windows
