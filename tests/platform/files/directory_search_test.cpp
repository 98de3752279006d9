// The portable part of a directory search over a host of its own: byte
// order of names and entries, the count, the first entry, opens passed on.
#include "platform/files/directory_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zobrix {
namespace {

// A host that reports its names in the order it holds them and counts the
// opens it is asked for.
class ListedDirectory : public SearchedDirectory {
 public:
  ListedDirectory(std::vector<std::string> names, int& opens)
      : names_(std::move(names)), opens_(opens) {}

  void VisitNames(const std::function<void(std::string&& name)>& visit) override {
    for (std::string name : names_) visit(std::move(name));
  }
  std::vector<DirEntry> ReadEntries() override {
    std::vector<DirEntry> entries;
    for (const std::string& name : names_) {
      DirEntry entry;
      entry.name = name;
      entry.size = static_cast<std::uint32_t>(name.size());
      entries.push_back(entry);
    }
    return entries;
  }
  std::optional<File> TryOpenRead(const std::string&) override {
    ++opens_;
    return std::nullopt;
  }

 private:
  std::vector<std::string> names_;
  int& opens_;
};

DirectorySearch SearchOf(std::vector<std::string> names, int& opens) {
  return DirectorySearch(std::make_unique<ListedDirectory>(std::move(names), opens));
}

TEST(DirectorySearchOrderTest, NamesAndEntriesComeInByteOrder) {
  // Names that share their first eight bytes, differ after them, hold high
  // bytes, are prefixes of others or are empty past the first byte.
  const std::vector<std::string> host_order = {"abcdefgh2", "\xFF", "b",     "abcdefgh1", "A",
                                               "abcdefgh",  "a",    "\x80x", "ab",        "~"};
  const std::vector<std::string> byte_order = {"A",         "a", "ab", "abcdefgh", "abcdefgh1",
                                               "abcdefgh2", "b", "~",  "\x80x",    "\xFF"};
  int opens = 0;
  DirectorySearch search = SearchOf(host_order, opens);
  EXPECT_EQ(search.Names(), byte_order);
  std::vector<std::string> entry_names;
  for (const DirEntry& entry : search.Entries()) {
    EXPECT_EQ(entry.size, entry.name.size());
    entry_names.push_back(entry.name);
  }
  EXPECT_EQ(entry_names, byte_order);
  EXPECT_EQ(search.Count(), host_order.size());
  ASSERT_TRUE(search.FirstEntry());
  EXPECT_EQ(search.FirstEntry()->name, "A");
}

TEST(DirectorySearchOrderTest, EmptySearchHasNoFirstEntryAndOpensGoToTheHost) {
  int opens = 0;
  DirectorySearch search = SearchOf({}, opens);
  EXPECT_TRUE(search.Names().empty());
  EXPECT_EQ(search.Count(), 0u);
  EXPECT_FALSE(search.FirstEntry());
  EXPECT_FALSE(search.TryOpenRead("game.gb"));
  EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace zobrix
