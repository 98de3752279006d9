// ClassifyRom on files: size bound, logo places, the listing file,
// non-files.
#include "report/image_classification.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/testing/test_machine.h"
#include "rom_builder.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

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
  const struct {
    const char* name;
    RomKind expected;
  } cases[] = {
      {"ZOBLIST.DOC", RomKind::NotRom},
      {"zoblist.doc", RomKind::NotRom},
      {"ZobList.Doc", RomKind::NotRom},
      {"zoblist.doc.gb", RomKind::Plain},
      {"xzoblist.doc", RomKind::Plain},
      // On the host only '/' separates: a backslash is part of the name.
      {"x\\ZOBLIST.DOC", RomKind::Plain},
      {"\\zoblist.doc", RomKind::Plain},
  };
  for (const auto& c : cases) {
    WriteFile(dir.File(c.name), image);
    EXPECT_EQ(ClassifyRom(machine, dir.File(c.name)), c.expected) << c.name;
  }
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
  WriteFile(machine.WorkDirectory() + "/ZOBLIST.DOC", tools::BuildRom({}));
  WriteFile(machine.WorkDirectory() + "/GAME.GB", tools::BuildRom({}));
  EXPECT_EQ(ClassifyRom(machine, "C:\\ZOBLIST.DOC"), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, "C:ZOBLIST.DOC"), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, "C:\\GAME.GB"), RomKind::Plain);
}

TEST(ImageClassificationTest, DirectoryEmptyPathAndMissingFileAreNoRom) {
  TempDir dir;
  TestMachine machine;
  const std::string directory = dir.File("game.gb");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  EXPECT_EQ(ClassifyRom(machine, directory), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, ""), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, dir.File("missing.gb")), RomKind::NotRom);
  EXPECT_EQ(ClassifyRom(machine, dir.File("no/such/dir/x.gb")), RomKind::NotRom);
}

TEST(ImageClassificationTest, FileBeyondFourGibibytesIsNoRom) {
  TempDir dir;
  TestMachine machine;
  const std::string path = dir.File("huge.gb");
  WriteFile(path, tools::BuildRom({}));
  if (::truncate(path.c_str(), (off_t{1} << 32) + 1) != 0) {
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
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  EXPECT_EQ(ClassifyRom(machine, path), RomKind::Plain);

  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(testing::ReadFile(path), image);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace zobrix
