// ClassifyRom on files: size bound, logo places, the listing file,
// non-files.
#include "report/image_classification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/test_machine.h"
#include "report/host_file_state.h"
#include "rom_builder.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

using testing::PathSeparator;
using testing::TempDir;
using testing::WriteFile;

constexpr std::size_t PlainLogo = 0x0104;
constexpr std::size_t HeaderedLogo = 0x0304;

// size bytes of 0x55 with the standard logo at the chosen places; a
// corrupt index changes one byte of the logo at 0x0104 or 0x0304.
struct FileLayout {
  std::size_t size;
  bool logo_at_0104;
  bool logo_at_0304;
  int corrupt_0104 = -1;
  int corrupt_0304 = -1;
};

std::string MakeBytes(const FileLayout& layout) {
  std::string bytes(layout.size, '\x55');
  auto put_logo = [&](std::size_t offset, int corrupt) {
    for (std::size_t i = 0; i < 48 && offset + i < bytes.size(); ++i) {
      std::uint8_t b = tools::StandardLogo[i];
      if (static_cast<int>(i) == corrupt) b ^= 0x01;
      bytes[offset + i] = static_cast<char>(b);
    }
  };
  if (layout.logo_at_0104) put_logo(PlainLogo, layout.corrupt_0104);
  if (layout.logo_at_0304) put_logo(HeaderedLogo, layout.corrupt_0304);
  return bytes;
}

TEST(ImageClassificationTest, SizeBoundAndLogoPlaces) {
  const struct {
    const char* what;
    FileLayout layout;
    RomKind expected;
  } cases[] = {
      {"819 bytes, logo at 0104", {819, true, false}, RomKind::NotRom},
      {"819 bytes, logo at both", {819, true, true}, RomKind::NotRom},
      {"820 bytes, logo at 0104", {820, true, false}, RomKind::Plain},
      {"336 bytes, a whole plain header", {336, true, false}, RomKind::NotRom},
      {"820 bytes, logo at 0304 only", {820, false, true}, RomKind::WithCopierHeader},
      {"32 KiB, logo at 0304 only", {32768 + 512, false, true}, RomKind::WithCopierHeader},
      {"820 bytes, logo at both", {820, true, true}, RomKind::Plain},
      {"no logo", {32768, false, false}, RomKind::NotRom},
      {"first byte off at 0104", {32768, true, false, 0}, RomKind::NotRom},
      {"middle byte off at 0104", {32768, true, false, 23}, RomKind::NotRom},
      {"last byte off at 0104", {32768, true, false, 47}, RomKind::NotRom},
      {"last byte off at 0304", {32768, false, true, -1, 47}, RomKind::NotRom},
      {"first byte off at 0304", {32768, false, true, -1, 0}, RomKind::NotRom},
      {"0104 off by one byte, 0304 whole", {32768, true, true, 47}, RomKind::WithCopierHeader},
  };
  TempDir dir;
  TestMachine machine;
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir.File("case" + std::to_string(n++) + ".gb");
    WriteFile(path, MakeBytes(c.layout));
    EXPECT_EQ(ClassifyRom(machine, path), c.expected) << c.what;
  }
}

TEST(ImageClassificationTest, BuiltImagesWithAndWithoutCopierHeader) {
  TempDir dir;
  TestMachine machine;
  const std::string image = tools::BuildRom({});
  WriteFile(dir.File("plain.gb"), image);
  WriteFile(dir.File("headered.gb"), tools::WithCopierHeader(image));
  EXPECT_EQ(ClassifyRom(machine, dir.File("plain.gb")), RomKind::Plain);
  EXPECT_EQ(ClassifyRom(machine, dir.File("headered.gb")), RomKind::WithCopierHeader);
  EXPECT_EQ(HeaderShift(RomKind::Plain), 0u);
  EXPECT_EQ(HeaderShift(RomKind::WithCopierHeader), 512u);
}

TEST(ImageClassificationTest, ListingFileIsNeverARom) {
  TempDir dir;
  TestMachine machine;
  const std::string image = tools::BuildRom({});
  struct NameCase {
    const char* name;
    RomKind expected;
  };
  std::vector<NameCase> cases = {
      {"ZOBLIST.DOC", RomKind::NotRom}, {"zoblist.doc", RomKind::NotRom},
      {"ZobList.Doc", RomKind::NotRom}, {"zoblist.doc.gb", RomKind::Plain},
      {"xzoblist.doc", RomKind::Plain},
  };
#if defined(_WIN32)
  // On Windows a backslash separates as a slash does: the name is the
  // listing file in the folder x.
  testing::MakeDirectory(dir.File("x"));
  cases.push_back({"x\\ZOBLIST.DOC", RomKind::NotRom});
  cases.push_back({"x/zoblist.doc", RomKind::NotRom});
#else
  // On the host only '/' separates: a backslash is part of the name.
  cases.push_back({"x\\ZOBLIST.DOC", RomKind::Plain});
  cases.push_back({"\\zoblist.doc", RomKind::Plain});
#endif
  for (const NameCase& c : cases) {
    WriteFile(dir.File(c.name), image);
    EXPECT_EQ(ClassifyRom(machine, dir.File(c.name)), c.expected) << c.name;
  }
#if defined(_WIN32)
  // The same names relative to the current folder.
  testing::ScopedChdir here(dir.path());
  EXPECT_EQ(ClassifyRom(machine, "x\\ZOBLIST.DOC"), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, "x/zoblist.doc"), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, "xzoblist.doc"), RomKind::Plain);
#endif
}

TEST(ImageClassificationTest, ListingFileNameAlsoCountsInTheCurrentDirectory) {
  TempDir dir;
  testing::ScopedChdir here(dir.path());
  TestMachine machine;
  WriteFile(dir.File("zoblist.doc"), tools::BuildRom({}));
  EXPECT_EQ(ClassifyRom(machine, "zoblist.doc"), RomKind::NotRom);
}

TEST(ImageClassificationTest, DosPathSplitsAtABackslash) {
  TestMachine machine;
  const std::string work = machine.WorkDirectory();
  WriteFile(work + PathSeparator + "ZOBLIST.DOC", tools::BuildRom({}));
  WriteFile(work + PathSeparator + "GAME.GB", tools::BuildRom({}));
#if defined(_WIN32)
  // Drive letters are the system's own: the work folder's drive, and the
  // folder as that drive's current one.
  const std::string drive = work.substr(0, 2);
  testing::ScopedChdir here(work);
  EXPECT_EQ(ClassifyRom(machine, work + "\\ZOBLIST.DOC"), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, drive + "ZOBLIST.DOC"), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, work + "\\GAME.GB"), RomKind::Plain);
#else
  EXPECT_EQ(ClassifyRom(machine, "C:\\ZOBLIST.DOC"), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, "C:ZOBLIST.DOC"), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, "C:\\GAME.GB"), RomKind::Plain);
#endif
}

TEST(ImageClassificationTest, DirectoryEmptyPathAndMissingFileAreNoRom) {
  TempDir dir;
  TestMachine machine;
  const std::string directory = dir.File("game.gb");
  testing::MakeDirectory(directory);
  EXPECT_EQ(ClassifyRom(machine, directory), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, ""), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, dir.File("missing.gb")), RomKind::NotRom);
  const std::string no_such_dir =
      std::string("no") + PathSeparator + "such" + PathSeparator + "dir" + PathSeparator + "x.gb";
  EXPECT_EQ(ClassifyRom(machine, dir.File(no_such_dir)), RomKind::NotRom);
}

TEST(ImageClassificationTest, FileBeyondFourGibibytesIsNoRom) {
  TempDir dir;
  TestMachine machine;
  const std::string path = dir.File("huge.gb");
  WriteFile(path, tools::BuildRom({}));
  if (!testing::GrowWithoutWriting(path, (std::uint64_t{1} << 32) + 1)) {
    GTEST_SKIP() << "no sparse file of 4 GiB here";
  }
  EXPECT_EQ(ClassifyRom(machine, path), RomKind::NotRom);
  EXPECT_EQ(machine.RuntimeErrorReport(), "");
}

TEST(ImageClassificationTest, ReadOnlyFileIsClassifiedAndLeftAsItWas) {
  TempDir dir;
  TestMachine machine;
  const std::string path = dir.File("locked.gb");
  const std::string image = tools::BuildRom({});
  WriteFile(path, image);
  testing::MakeReadOnly(path);
  const testing::FileState before = testing::StateOf(path);

  EXPECT_EQ(ClassifyRom(machine, path), RomKind::Plain);

  EXPECT_EQ(testing::ReadFile(path), image);
  EXPECT_EQ(testing::StateOf(path), before);
}

}  // namespace
}  // namespace zobrix
