// A test's own folder on every host: made fresh below the temporary
// folder, and removed whole, read-only parts and links included, without
// touching what a link leads to.
#include "platform/testing/test_folder.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/testing/tree_removal.h"
#include "support/temp_dir.h"

namespace zobrix {
namespace {

namespace fs = std::filesystem;

fs::path HostPath(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// A symbolic link at link to the folder target; the reason when the host
// cannot make one.
std::string MakeFolderLink(const std::string& target, const std::string& link) {
#if defined(_WIN32)
  // The C++ library of MinGW-w64 makes no links: the system's own call.
  constexpr DWORD Flags =
      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (!::CreateSymbolicLinkW(HostPath(link).c_str(), HostPath(target).c_str(), Flags)) {
    return "CreateSymbolicLinkW failed with error " + std::to_string(::GetLastError());
  }
  // Wine may answer that it made the link and make nothing.
  const DWORD attributes = ::GetFileAttributesW(HostPath(link).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return "CreateSymbolicLinkW succeeded but no link stands at " + link;
  }
  return "";
#else
  std::error_code error;
  fs::create_directory_symlink(HostPath(target), HostPath(link), error);
  return error ? error.message() : "";
#endif
}

TEST(TestFolderTest, EachFolderIsFreshAndEmptyBelowTheTemporaryFolder) {
  const std::string first = MakeTestFolder("zobrix-folder-");
  const std::string second = MakeTestFolder("zobrix-folder-");
  EXPECT_NE(first, second);
  for (const std::string& folder : {first, second}) {
    EXPECT_TRUE(fs::is_directory(HostPath(folder))) << folder;
    EXPECT_TRUE(testing::ListDirectory(folder).empty()) << folder;
    EXPECT_EQ(fs::weakly_canonical(HostPath(folder)).parent_path(),
              fs::weakly_canonical(fs::temp_directory_path()))
        << folder;
  }
  RemoveTree(first);
  RemoveTree(second);
  EXPECT_FALSE(testing::PathExists(first));
  EXPECT_FALSE(testing::PathExists(second));
}

TEST(TestFolderTest, ReadOnlyFilesAndFoldersAreRemovedWhole) {
  const std::string root = MakeTestFolder("zobrix-folder-");
  const std::string inner = root + testing::PathSeparator + "inner";
  fs::create_directory(HostPath(inner));
  const std::string file = inner + testing::PathSeparator + "GAME.GB";
  testing::WriteFile(file, "bytes");
  testing::WriteFile(root + testing::PathSeparator + "TOP.GB", "bytes");
  testing::SetReadOnly(file, true);
  testing::SetReadOnly(root + testing::PathSeparator + "TOP.GB", true);
  testing::SetReadOnly(inner, true);
  RemoveTree(root);
  EXPECT_FALSE(testing::PathExists(root));
}

TEST(TestFolderTest, ALinkIsRemovedAsALinkAndWhatItLeadsToStays) {
  const testing::TempDir outside;
  const std::string kept = outside.File("KEPT.GB");
  testing::WriteFile(kept, "kept");
  const std::string root = MakeTestFolder("zobrix-folder-");
  const std::string link = root + testing::PathSeparator + "outside-link";
  if (const std::string error = MakeFolderLink(outside.path(), link); !error.empty()) {
    RemoveTree(root);
    GTEST_SKIP() << "this host makes no symbolic link to a folder here: " << error;
  }
  RemoveTree(root);
  EXPECT_FALSE(testing::PathExists(root));
  EXPECT_EQ(testing::ReadFile(kept), "kept");
}

}  // namespace
}  // namespace zobrix
