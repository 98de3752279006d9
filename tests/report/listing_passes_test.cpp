// The listing's passes over one directory, on every host: each pass
// searches the directory from the start, so a name made or renamed while an
// earlier pass runs is listed as the record pass finds it; a folder of
// images and other files gives the rows of its images.
#include "report/listing_passes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "report/host_file_state.h"
#include "report/listing_passes_fixture.h"
#include "support/listing_lines.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zobrix::testing {
namespace {

constexpr char SearchingLabel[] = "Searching for Gameboy ROMS";

// A directory of five images.
std::string MakeFiveImages(const TempDir& dir) {
  const std::string roms = dir.File("roms");
  MakeDirectory(roms);
  for (int i = 0; i < 5; ++i) {
    WriteFile(roms + PathSeparator + "game" + std::to_string(i) + ".gb",
              TitledRom("GAME" + std::to_string(i)));
  }
  return roms;
}

// Lists roms by file name from dir; change runs once, when the meter of the
// classification pass is first drawn (after its first file).
std::vector<std::string> ListChangingOnce(const TempDir& dir, const std::string& roms,
                                          std::function<void()> change) {
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms});
  m.PushKeys("F");
  m.WatchPage([&] {
    if (change && m.CharAt(1, 13) == 0xC0 &&
        m.TextAt(5, 11, sizeof SearchingLabel - 1) == SearchingLabel) {
      std::exchange(change, nullptr)();
    }
  });
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  EXPECT_FALSE(change) << "the classification pass never drew its meter";
  return TextLines(ReadFile(dir.File("ZOBLIST.DOC")));
}

TEST(ListingPassesTest, NameMadeDuringThePassesIsListedByTheRecordPass) {
  TempDir dir;
  const std::string roms = MakeFiveImages(dir);
  const std::vector<std::string> lines = ListChangingOnce(
      dir, roms, [&] { WriteFile(roms + PathSeparator + "late.gb", TitledRom("LATE")); });
  EXPECT_EQ(RowNames(lines),
            (std::vector<std::string>{"game0", "game1", "game2", "game3", "game4", "late"}));
}

TEST(ListingPassesTest, NameRenamedDuringThePassesIsListedUnderItsNewName) {
  TempDir dir;
  const std::string roms = MakeFiveImages(dir);
  const std::vector<std::string> lines = ListChangingOnce(dir, roms, [&] {
    std::filesystem::rename(HostPathOf(roms + PathSeparator + "game4.gb"),
                            HostPathOf(roms + PathSeparator + "renamed.gb"));
  });
  EXPECT_EQ(RowNames(lines),
            (std::vector<std::string>{"game0", "game1", "game2", "game3", "renamed"}));
}

// A folder of images, headered images, text files and files too short for
// an image gives exactly its images' rows, and the meter moves through the
// passes to its end.
TEST(ListingPassesTest, MixedFolderGivesTheRowsOfItsImagesInFileNameOrder) {
  TempDir dir;
  const std::string roms = dir.File("roms");
  const std::vector<std::string> expected_rows = MakeMixedFolder(roms);
  ScopedChdir here(dir.path());
  TestMachine m({"l", roms});
  m.PushKeys("F");
  std::vector<std::string> meter_rows;  // the meter's rows each time they changed
  m.WatchPage([&] {
    const std::string meter = m.RowText(11) + m.RowText(12) + m.RowText(13);
    if (meter_rows.empty() || meter_rows.back() != meter) meter_rows.push_back(meter);
  });
  EXPECT_EQ(RunZobrix(m), 0) << m.RuntimeErrorReport();
  EXPECT_GT(meter_rows.size(), 100u);
  const std::vector<std::string> lines = TextLines(ReadFile(dir.File("ZOBLIST.DOC")));
  EXPECT_EQ(ListingRows(lines), expected_rows);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], std::string(26, ' ') + std::to_string(expected_rows.size()) +
                                         " Gameboy Games Listed" + std::string(22, ' '));
  EXPECT_EQ(m.TextAt(52, 13, 4), "100%");
}

}  // namespace
}  // namespace zobrix::testing
