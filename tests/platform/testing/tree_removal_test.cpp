// The clean-up of a test's folder, and of the test machine's work drive,
// after a test that planted links to files and folders outside them and
// left folders read-only: everything inside goes, nothing outside changes
// (mode, content, or the change time a chmod to the same mode still sets).
#include "platform/testing/tree_removal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/testing/test_machine.h"
#include "support/temp_dir.h"

namespace zobrix::testing {
namespace {

struct Seen {
  mode_t mode;
  timespec changed;
};

Seen Look(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_mode, st.st_ctim};
}

void ExpectUntouched(const std::string& path, const Seen& before) {
  const Seen now = Look(path);
  EXPECT_EQ(now.mode, before.mode) << path;
  EXPECT_EQ(now.changed.tv_sec, before.changed.tv_sec) << path << ": its mode was set";
  EXPECT_EQ(now.changed.tv_nsec, before.changed.tv_nsec) << path << ": its mode was set";
}

// What lies outside: a read-only file, a folder of mode 0555 with a file,
// and the links to them (and to their names through a linked folder) that
// the folder to remove holds, among read-only and closed folders of its own.
class OutsideTargets {
 public:
  OutsideTargets() {
    WriteFile(file_, "precious");
    ::chmod(file_.c_str(), 0444);
    ::mkdir(folder_.c_str(), 0755);
    WriteFile(folder_ + "/inner.gb", "inner");
    ::chmod(folder_.c_str(), 0555);
    // The change times to keep are those after the test's own chmods.
    for (const std::string& path : Watched()) seen_.push_back(Look(path));
  }
  ~OutsideTargets() { ::chmod(folder_.c_str(), 0755); }

  void PlantLinksIn(const std::string& dir) const {
    ASSERT_EQ(::symlink(file_.c_str(), (dir + "/file-link").c_str()), 0);
    ASSERT_EQ(::symlink(folder_.c_str(), (dir + "/folder-link").c_str()), 0);
    ASSERT_EQ(::symlink((folder_ + "/inner.gb").c_str(), (dir + "/inner-link").c_str()), 0);
    ASSERT_EQ(::mkdir((dir + "/sealed").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(file_.c_str(), (dir + "/sealed/deep-link").c_str()), 0);
    WriteFile(dir + "/sealed/own.gb", "own");
    ASSERT_EQ(::chmod((dir + "/sealed").c_str(), 0555), 0);
    ASSERT_EQ(::mkdir((dir + "/closed").c_str(), 0), 0);
  }
  void ExpectUntouched() const {
    const std::vector<std::string> watched = Watched();
    for (std::size_t i = 0; i < watched.size(); ++i) {
      testing::ExpectUntouched(watched[i], seen_[i]);
    }
    EXPECT_EQ(ReadFile(file_), "precious");
    EXPECT_EQ(ListDirectory(folder_), std::vector<std::string>{"inner.gb"});
  }

 private:
  std::vector<std::string> Watched() const { return {file_, folder_, folder_ + "/inner.gb"}; }

  TempDir outside_;
  std::string file_ = outside_.File("victim.gb");
  std::string folder_ = outside_.File("folder");
  std::vector<Seen> seen_;
};

TEST(TreeRemovalTest, RemovesEverythingInsideAndNothingALinkLeadsTo) {
  OutsideTargets outside;
  TempDir base;
  const std::string tree = base.File("tree");
  ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
  outside.PlantLinksIn(tree);
  ASSERT_EQ(::chmod(tree.c_str(), 0500), 0);
  RemoveTree(tree);
  EXPECT_FALSE(PathExists(tree));
  outside.ExpectUntouched();
}

TEST(TreeRemovalTest, TestFoldersAndTheWorkDriveAreRemovedWithoutFollowingTheirLinks) {
  OutsideTargets outside;
  std::string folder, work_drive;
  {
    TempDir dir;
    folder = dir.path();
    outside.PlantLinksIn(folder);
    TestMachine machine({"i", dir.File("none.gb")});
    work_drive = machine.WorkDirectory();
    outside.PlantLinksIn(work_drive);
  }
  EXPECT_FALSE(PathExists(folder));
  EXPECT_FALSE(PathExists(work_drive));
  outside.ExpectUntouched();
}

// A link given as the folder itself is removed as a link.
TEST(TreeRemovalTest, LinkGivenAsTheFolderIsRemovedAsALink) {
  OutsideTargets outside;
  TempDir base;
  const std::string link = base.File("link");
  outside.PlantLinksIn(base.path());
  ASSERT_EQ(::symlink(base.File("folder-link").c_str(), link.c_str()), 0);
  RemoveTree(link);
  EXPECT_FALSE(PathExists(link));
  RemoveTree(base.File("folder-link"));
  RemoveTree(base.File("file-link"));
  outside.ExpectUntouched();
}

}  // namespace
}  // namespace zobrix::testing
