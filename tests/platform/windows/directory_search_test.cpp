// Directory searches on Windows: DOS wildcards and masks, byte order of
// UTF-8 names, sizes, attributes and stamps, single names and opens.
#include "platform/windows/directory_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/file_info.h"
#include "platform/windows/scratch_folder.h"
#include "platform/windows/wide_text.h"
#include "support/case_names.h"

namespace zobrix::windows {
namespace {

using zobrix::testing::OpenForReading;
using zobrix::testing::ScopedHandle;
using zobrix::testing::ScratchFolder;

// "é.gb" and "ゲーム.gb" in UTF-8.
const std::string AccentName = "\xC3\xA9.gb";
const std::string JapaneseName = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.gb";

// A folder of ordinary files, a read-only one, a hidden and a system one,
// and two folders.
class WindowsSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file holds the same five bytes, which the size checks rely on. The attributes come
    // after the writes, because a read-only file cannot be opened for writing.
    for (const wchar_t* name : {L"GAME.GB", L"README", L"a.b.c", L"Tetris.gbc", L"x.g",
                                L"\u00E9.gb", L"\u30B2\u30FC\u30E0.gb", L"secret.gb", L"sys.gb"}) {
      ASSERT_TRUE(folder_.Write(name, "12345"));
    }
    ASSERT_TRUE(::SetFileAttributesW(folder_.PathOf(L"README").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(::SetFileAttributesW(folder_.PathOf(L"secret.gb").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::SetFileAttributesW(folder_.PathOf(L"sys.gb").c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(folder_.MakeFolder(L"sub"));
    ASSERT_TRUE(folder_.MakeFolder(L"sub.gb"));
  }

  // The name may also be a pattern or a path below the folder, as in "nowhere\\*.*"; it is
  // appended without any check.
  std::string In(const std::string& name) const {
    return Utf8FromWide(folder_.path()) + "\\" + name;
  }

  // The opener passed in only notes the path and returns no file. TryOpenRead therefore fails in
  // these tests by design, and what counts is which path it asked for.
  DirectorySearch Search(const std::string& pattern, std::uint8_t mask,
                         NameMatch match = NameMatch::Pattern) {
    return SearchWindowsDirectory(pattern, mask, match, [this](const std::string& path) {
      opened_.push_back(path);
      return std::optional<File>();
    });
  }

  // Keeps the order of the entries, so a comparison with a list of names checks the sorting as
  // well.
  static std::vector<std::string> NamesOf(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const DirEntry& entry : entries) names.push_back(entry.name);
    return names;
  }

  ScratchFolder folder_{L"search"};
  // Paths the searches asked to open, in call order, gathered over all searches of one test.
  std::vector<std::string> opened_;
};

struct SearchCase {
  const char* name;
  const char* pattern;
  std::uint8_t mask;
  std::vector<std::string> expected;
};

class WindowsSearchPatternTest : public WindowsSearchTest,
                                 public ::testing::WithParamInterface<SearchCase> {};

TEST_P(WindowsSearchPatternTest, MatchesInByteOrder) {
  const SearchCase& c = GetParam();
  // Entries, Names and Count each get a fresh search, so no result can lean on what an earlier
  // call has already read.
  EXPECT_EQ(NamesOf(Search(In(c.pattern), c.mask).Entries()), c.expected);
  EXPECT_EQ(Search(In(c.pattern), c.mask).Names(), c.expected);
  EXPECT_EQ(Search(In(c.pattern), c.mask).Count(), c.expected.size());
}

// The plain files in byte order: upper case before lower case, the UTF-8
// names last.
const std::vector<std::string> PlainNames = {"GAME.GB", "README",   "Tetris.gbc", "a.b.c",
                                             "x.g",     AccentName, JapaneseName};

INSTANTIATE_TEST_SUITE_P(
    Patterns, WindowsSearchPatternTest,
    ::testing::Values(
        SearchCase{"StarDotStarPlain", "*.*", attribute::PlainFiles, PlainNames},
        SearchCase{"StarPlain", "*", attribute::PlainFiles, PlainNames},
        SearchCase{"StarDotStarEveryEntry",
                   "*.*",
                   attribute::AnyEntry,
                   {"GAME.GB", "README", "Tetris.gbc", "a.b.c", "secret.gb", "sub", "sub.gb",
                    "sys.gb", "x.g", AccentName, JapaneseName}},
        // Names are compared byte for byte, as on every host.
        SearchCase{"LowerCaseExtension", "*.gb", attribute::PlainFiles, {AccentName, JapaneseName}},
        SearchCase{"UpperCaseExtension", "*.GB", attribute::PlainFiles, {"GAME.GB"}},
        SearchCase{"EveryKindWithExtension",
                   "*.gb",
                   attribute::AnyEntry,
                   {"secret.gb", "sub.gb", "sys.gb", AccentName, JapaneseName}},
        SearchCase{
            "QuestionMarks", "*.??", attribute::PlainFiles, {"GAME.GB", AccentName, JapaneseName}},
        SearchCase{"NoExtension", "*.", attribute::PlainFiles, {"README"}},
        SearchCase{"EmptyExtensionMatchesStar", "README.*", attribute::PlainFiles, {"README"}},
        SearchCase{"ShortNamesDoNotMatch", "TETRIS~1.GBC", attribute::PlainFiles, {}},
        SearchCase{"DotsInside", "a*c", attribute::PlainFiles, {"a.b.c"}},
        SearchCase{"UnicodeStart", "\xC3\xA9*", attribute::PlainFiles, {AccentName}},
        SearchCase{"NoMatch", "z*", attribute::AnyEntry, {}},
        SearchCase{"FoldersNeedTheirBit", "su*", attribute::PlainFiles, {}},
        SearchCase{"FoldersWithTheirBit", "su*", attribute::Directory, {"sub", "sub.gb"}},
        SearchCase{"HiddenWithItsBit", "s*", attribute::Hidden, {"secret.gb"}},
        SearchCase{"SystemWithItsBit", "s*", attribute::System, {"sys.gb"}}),
    zobrix::testing::NameOfParam());

TEST_F(WindowsSearchTest, ReportsSizeAndAttributes) {
  const std::vector<DirEntry> entries = Search(In("*.*"), attribute::AnyEntry).Entries();
  // A missing name is recorded as a failure and gives an empty entry, so the remaining checks
  // still run.
  const auto find = [&](const std::string& name) {
    for (const DirEntry& entry : entries) {
      if (entry.name == name) return entry;
    }
    ADD_FAILURE() << "no entry " << name;
    return DirEntry{};
  };
  // Wine gives every file the archive bit: it cannot be cleared there.
  EXPECT_EQ(find("GAME.GB").size, 5u);
  EXPECT_EQ(find("GAME.GB").attributes.byte, attribute::Archive);
  // Setting only the read-only attribute clears the archive bit on Windows but not under Wine;
  // masking the bit out lets one expectation serve both.
  EXPECT_EQ(find("README").attributes.byte & ~attribute::Archive, attribute::ReadOnly);
  EXPECT_EQ(find("secret.gb").attributes.byte & ~attribute::Archive, attribute::Hidden);
  EXPECT_EQ(find("sys.gb").attributes.byte & ~attribute::Archive, attribute::System);
  // Compared without a mask: a folder must carry the directory bit and no other, not even archive.
  EXPECT_EQ(find("sub").attributes.byte, attribute::Directory);
  EXPECT_EQ(find("sub").size, 0u);
  // The whole attribute word is kept, for a restore.
  EXPECT_EQ(find("README").attributes.host_mode,
            ::GetFileAttributesW(folder_.PathOf(L"README").c_str()));
}

TEST_F(WindowsSearchTest, DotNamesFollowTheirHiddenAttribute) {
  // Wine marks names that start with a dot hidden, as a dot hides them on
  // POSIX; Windows itself does not. Either way the attribute decides.
  ASSERT_TRUE(folder_.Write(L".dot.gb", "x"));
  const bool hidden =
      (::GetFileAttributesW(folder_.PathOf(L".dot.gb").c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
  // Wine's ntdll exports wine_get_version and the one in Windows does not, so finding the function
  // tells the two apart.
  const bool under_wine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  // Reads as "under Wine, the file must be hidden"; on Windows either state passes.
  EXPECT_TRUE(hidden || !under_wine) << "Wine hides dot-names";
  const std::vector<std::string> plain = Search(In(".*"), attribute::PlainFiles).Names();
  // The plain search must come back empty exactly when the file is hidden, so the check holds on
  // both systems.
  EXPECT_EQ(plain.empty(), hidden);
  // The pattern also fits the folder's own "." and ".." entries; that only .dot.gb comes back
  // shows that they are dropped, even with the widest mask.
  EXPECT_EQ(Search(In(".*"), attribute::AnyEntry).Names(), std::vector<std::string>{".dot.gb"});
}

TEST_F(WindowsSearchTest, PatternWithoutWildcardsNamesOneEntry) {
  // A name without wildcards goes by the system's lookup, which ignores case, unlike a pattern,
  // which is compared byte for byte. TETRIS.GBC thus finds Tetris.gbc here, while "*.GB" does not
  // find names ending in ".gb".
  const std::vector<DirEntry> one = Search(In("Tetris.gbc"), attribute::AnyEntry).Entries();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "Tetris.gbc");
  EXPECT_EQ(one[0].size, 5u);
  // The system's names are case-blind; the entry has the folder's spelling.
  EXPECT_EQ(NamesOf(Search(In("TETRIS.GBC"), attribute::AnyEntry).Entries()),
            std::vector<std::string>{"Tetris.gbc"});
  EXPECT_EQ(NamesOf(Search(In(JapaneseName), attribute::PlainFiles).Entries()),
            std::vector<std::string>{JapaneseName});
  // The mask holds for single names too: the folder and the hidden file exist, but a plain search
  // must not report them.
  EXPECT_TRUE(Search(In("sub"), attribute::PlainFiles).Entries().empty());
  EXPECT_EQ(NamesOf(Search(In("sub"), attribute::AnyEntry).Entries()),
            std::vector<std::string>{"sub"});
  EXPECT_TRUE(Search(In("secret.gb"), attribute::PlainFiles).Entries().empty());
  EXPECT_EQ(Search(In("secret.gb"), attribute::AnyEntry).Entries().size(), 1u);
  EXPECT_TRUE(Search(In("missing.gb"), attribute::AnyEntry).Entries().empty());
  // Both paths lead to the folder itself, which exists, yet neither names an entry in it.
  EXPECT_TRUE(Search(In("."), attribute::AnyEntry).Entries().empty());
  EXPECT_TRUE(Search(In(""), attribute::AnyEntry).Entries().empty());
}

TEST_F(WindowsSearchTest, LiteralSearchTakesTheNameAsItIs) {
  const std::optional<DirEntry> entry =
      Search(In("GAME.GB"), attribute::AnyEntry, NameMatch::Literal).FirstEntry();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->name, "GAME.GB");
  EXPECT_EQ(entry->size, 5u);
  // Wildcards are no part of a Windows name: no file has them.
  for (const char* name : {"*.GB", "GAME.G?", "GAME<GB", "GAME>GB", "GAME\"GB"}) {
    SCOPED_TRACE(name);
    // The system's own search calls treat <, > and the double quote as wildcards as well, the
    // quote standing for a dot. A name handed to them unchecked could find GAME.GB, so a literal
    // search has to turn these characters away along with * and ?.
    EXPECT_FALSE(Search(In(name), attribute::AnyEntry, NameMatch::Literal).FirstEntry());
  }
  EXPECT_FALSE(Search(In("missing.gb"), attribute::AnyEntry, NameMatch::Literal).FirstEntry());
}

// A missing folder is an ordinary empty result and not an error, for patterns, single names and
// the names-only search alike.
TEST_F(WindowsSearchTest, MissingFolderGivesNoMatch) {
  EXPECT_TRUE(Search(In("nowhere\\*.*"), attribute::AnyEntry).Entries().empty());
  EXPECT_TRUE(Search(In("nowhere\\game.gb"), attribute::AnyEntry).Entries().empty());
  EXPECT_TRUE(Search(In("nowhere\\*.*"), attribute::AnyEntry).Names().empty());
  // A missing drive counts the same as a missing folder; the check presumes that no drive Q: with
  // files in its root is present.
  EXPECT_TRUE(Search("Q:\\*.*", attribute::AnyEntry).Entries().empty());
}

TEST_F(WindowsSearchTest, EitherSlashSeparates) {
  const std::string folder = Utf8FromWide(folder_.path());
  EXPECT_EQ(Search(folder + "/*.*", attribute::PlainFiles).Names(), PlainNames);
  // A doubled separator counts as one, so callers may join a folder that already ends in a
  // separator with another.
  EXPECT_EQ(Search(folder + "\\\\*.*", attribute::PlainFiles).Names(), PlainNames);
  // As the listing makes of the current directory "C:\" and a separator.
  EXPECT_EQ(Search(folder + "\\/*.*", attribute::PlainFiles).Names(), PlainNames);
  std::string forward = folder;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  EXPECT_EQ(Search(forward + "/*.*", attribute::PlainFiles).Names(), PlainNames);
}

TEST_F(WindowsSearchTest, NamesOnlySearchAgreesWithTheFullOne) {
  // The list needs one element type, so the zero is spelled as std::uint8_t; a bare 0 would be an
  // int and the loop would not compile.
  for (const std::uint8_t mask : {attribute::PlainFiles, attribute::AnyEntry, attribute::Directory,
                                  attribute::System, attribute::Hidden, std::uint8_t{0}}) {
    // The cast makes the trace show a number, since a std::uint8_t prints as a character.
    SCOPED_TRACE(static_cast<int>(mask));
    for (const char* pattern : {"*.*", "*.gb", "README", "secret.gb", "sys.gb", "sub"}) {
      SCOPED_TRACE(pattern);
      EXPECT_EQ(Search(In(pattern), mask).Names(), NamesOf(Search(In(pattern), mask).Entries()));
    }
  }
}

TEST_F(WindowsSearchTest, NamesFoundAreOpenedInTheFolderSearched) {
  // The path to open is the pattern up to and including its last separator or drive colon,
  // followed by the name. "roms\\*.*" gives "roms\\GAME.GB", and "*.*" gives the bare name. None
  // of the searches is listed first, so opening does not depend on a listing.
  DirectorySearch search = Search(In("*.GB"), attribute::PlainFiles);
  EXPECT_FALSE(search.TryOpenRead("GAME.GB"));
  const std::string relative = "roms\\";
  DirectorySearch in_current = Search(relative + "*.*", attribute::PlainFiles);
  EXPECT_FALSE(in_current.TryOpenRead("GAME.GB"));
  DirectorySearch bare = Search("*.*", attribute::PlainFiles);
  EXPECT_FALSE(bare.TryOpenRead("GAME.GB"));
  // "C:GAME.GB" means the current folder of drive C; a backslash added after the colon would turn
  // it into the root.
  DirectorySearch on_drive = Search("C:*.*", attribute::PlainFiles);
  EXPECT_FALSE(on_drive.TryOpenRead("GAME.GB"));
  // Four paths for four calls: each TryOpenRead asks the opener once.
  EXPECT_EQ(opened_,
            (std::vector<std::string>{In("GAME.GB"), "roms\\GAME.GB", "GAME.GB", "C:GAME.GB"}));
}

TEST_F(WindowsSearchTest, ARelativePatternSearchesTheCurrentFolder) {
  wchar_t saved[MAX_PATH + 1];
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH + 1, saved), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(folder_.path().c_str()));
  // The results are gathered first and checked only after the old folder is back. The current
  // folder belongs to the whole process, and Windows does not remove a folder while it is a
  // process's current one.
  const std::vector<std::string> names = Search("*.*", attribute::PlainFiles).Names();
  const std::vector<std::string> in_sub = Search("sub\\*", attribute::AnyEntry).Names();
  ::SetCurrentDirectoryW(saved);
  EXPECT_EQ(names, PlainNames);
  // An empty folder still lists "." and "..", which must not show up as entries.
  EXPECT_TRUE(in_sub.empty());
}

// Takes the stamp from an open handle, the other way to get one besides a search. A file that
// cannot be opened gives a default stamp, which the caller has to rule out with known().
FileStamp StampOfPath(const std::wstring& path) {
  ScopedHandle handle(OpenForReading(path));
  return handle.valid() ? StampOfHandle(handle.get()) : FileStamp{};
}

TEST_F(WindowsSearchTest, StampTellsTheSameUnchangedFile) {
  // Searches anew on each call, so it sees the file that has the name now; it needs exactly that
  // entry to exist, as it takes element 0 unchecked.
  const auto stamp_found = [&] {
    return Search(In("GAME.GB"), attribute::AnyEntry).Entries()[0].stamp;
  };
  const FileStamp opened = StampOfPath(folder_.PathOf(L"GAME.GB"));
  ASSERT_TRUE(opened.known());
  // A stamp from a handle, one from a single-name search and one from a listing have to agree for
  // an untouched file, or a file would seem changed merely because it was found another way.
  EXPECT_TRUE(opened.SameAs(stamp_found()));
  EXPECT_TRUE(opened.SameAs(Search(In("*.*"), attribute::PlainFiles).Entries()[0].stamp));
  // Another file under the name.
  ASSERT_TRUE(folder_.Write(L"other", "12345"));
  // The replacement has the same name and the same five bytes, so neither name nor size can give
  // it away; the stamp has to differ in something else.
  ASSERT_TRUE(::MoveFileExW(folder_.PathOf(L"other").c_str(), folder_.PathOf(L"GAME.GB").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(opened.SameAs(stamp_found()));
}

TEST_F(WindowsSearchTest, AFileOver4GiBReportsTheLargest32BitSize) {
  ScopedHandle big(::CreateFileW(folder_.PathOf(L"big.gb").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(big.valid());
  LARGE_INTEGER end;
  end.QuadPart = 5LL << 30;
  ASSERT_TRUE(::SetFilePointerEx(big.get(), end, nullptr, FILE_BEGIN));
  // Moves the end of the file to the pointer, so the size is reached without writing any data.
  ASSERT_TRUE(::SetEndOfFile(big.get()));
  const std::vector<DirEntry> entries = Search(In("big.gb"), attribute::PlainFiles).Entries();
  ASSERT_EQ(entries.size(), 1u);
  // 5 GiB is 0x140000000. Cut to 32 bits it would read as 0x40000000, a believable 1 GiB; the
  // entry holds the largest value instead, and the stamp keeps the full size.
  EXPECT_EQ(entries[0].size, 0xFFFFFFFFu);
  EXPECT_EQ(entries[0].stamp.size, 5LL << 30);
}

TEST_F(WindowsSearchTest, FindsFilesInAFolderDeeperThanMaxPath) {
  std::wstring deep = L"\\\\?\\" + folder_.path();
  std::string pattern = Utf8FromWide(folder_.path());
  // Three levels of 100 letters and a separator add 303 characters, which passes the limit of 260
  // however short the scratch folder's path is.
  for (int level = 0; level < 3; ++level) {
    deep += L"\\" + std::wstring(100, L'd');
    pattern += "\\" + std::string(100, 'd');
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
  }
  ScopedHandle file(::CreateFileW((deep + L"\\deep.gb").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.valid());
  const std::vector<DirEntry> all = Search(pattern + "\\*.*", attribute::PlainFiles).Entries();
  ASSERT_EQ(NamesOf(all), std::vector<std::string>{"deep.gb"});
  // The stamp has to be filled in at this depth too, not just the name.
  EXPECT_TRUE(all[0].stamp.known());
  EXPECT_EQ(NamesOf(Search(pattern + "\\deep.gb", attribute::PlainFiles).Entries()),
            std::vector<std::string>{"deep.gb"});
}

}  // namespace
}  // namespace zobrix::windows
