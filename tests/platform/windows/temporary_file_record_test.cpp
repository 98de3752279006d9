// The temporary files' names, and the records in an ended run's lock: only
// a regular file of the pattern in the recorded folder is removed.
#include "platform/windows/temporary_file_record.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "platform/files/work_file_name.h"
#include "platform/windows/random_token.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/work_files.h"
#include "support/case_names.h"
#include "work_files_scratch.h"

namespace zobrix::windows {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

TEST(TemporaryFileNameTest, IsTheTemporaryPatternWithSixteenRandomDigits) {
  std::set<std::string> names;
  for (int i = 0; i < 64; ++i) {
    const std::string name = MakeTemporaryFileName();
    ASSERT_EQ(name.size(), 28u) << name;
    EXPECT_EQ(name.substr(0, 8), ".zobrix-");
    EXPECT_EQ(name.substr(24), ".tmp");
    EXPECT_EQ(name.substr(8, 16).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(IsTemporaryFileName(name)) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 64u);
}

struct PatternCase {
  const char* name;
  std::string file_name;
  bool matches;
};

class TemporaryFilePatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(TemporaryFilePatternTest, HoldsForThePatternAlone) {
  EXPECT_EQ(IsTemporaryFileName(GetParam().file_name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryFilePatternTest,
    ::testing::Values(PatternCase{"Pattern", ".zobrix-0123456789abcdef.tmp", true},
                      PatternCase{"UpperCaseDigits", ".zobrix-0123456789ABCDEF.tmp", false},
                      PatternCase{"FifteenDigits", ".zobrix-0123456789abcde.tmp", false},
                      PatternCase{"SeventeenDigits", ".zobrix-0123456789abcdef0.tmp", false},
                      PatternCase{"NotHex", ".zobrix-0123456789abcdeg.tmp", false},
                      PatternCase{"WithAFolder", "x\\.zobrix-0123456789abcdef.tmp", false},
                      PatternCase{"OtherExtension", ".zobrix-0123456789abcdef.TMP", false},
                      PatternCase{"NoDot", "zobrix-0123456789abcdef.tmp", false},
                      PatternCase{"Empty", "", false}),
    zobrix::testing::NameOfParam());

// An ended run's lock with a record, and the folder the record names.
struct Scene {
  std::string folder;        // the destination's folder as the program names it
  std::string final_folder;  // the folder's final path, as a record holds it
  std::string name;          // a temporary file name
};

using MakeRecord = std::string (*)(const Scene&);
using Prepare = void (*)(const Scene&);

std::string Record(std::string_view folder, std::string_view name) {
  std::string record(folder);
  record.push_back('\0');
  record += name;
  record.push_back('\0');
  return record;
}

void MakePlainFile(const Scene& s) {
  WriteFile(s.folder + "\\" + s.name, "temporary");
}

struct RecordCase {
  const char* name;
  Prepare prepare;
  MakeRecord record;
  bool removed;
};

const std::vector<RecordCase>& RecordCases() {
  static const std::vector<RecordCase> cases{
      {"WholeRecordOfARegularFile", MakePlainFile,
       [](const Scene& s) { return EncodeTemporaryFileRecord(s.folder, s.name); }, true},
      {"ReadOnlyFile",
       [](const Scene& s) { WriteFile(s.folder + "\\" + s.name, "x", FILE_ATTRIBUTE_READONLY); },
       [](const Scene& s) { return Record(s.final_folder, s.name); }, true},
      {"NameWithoutThePattern", [](const Scene& s) { WriteFile(s.folder + "\\game.gb", "rom"); },
       [](const Scene& s) { return Record(s.final_folder, "game.gb"); }, false},
      {"NameWithAFolderPart",
       [](const Scene& s) {
         ::CreateDirectoryW(WideFromUtf8(s.folder + "\\sub").c_str(), nullptr);
         WriteFile(s.folder + "\\sub\\" + s.name, "x");
       },
       [](const Scene& s) { return Record(s.final_folder, "sub\\" + s.name); }, false},
      {"AFolderOfThePatternsName",
       [](const Scene& s) {
         ::CreateDirectoryW(WideFromUtf8(s.folder + "\\" + s.name).c_str(), nullptr);
       },
       [](const Scene& s) { return Record(s.final_folder, s.name); }, false},
      {"RelativeFolder", MakePlainFile,
       [](const Scene& s) {
         return Record(s.final_folder.substr(s.final_folder.rfind('\\') + 1), s.name);
       },
       false},
      {"FolderNamedByADetour", MakePlainFile,
       [](const Scene& s) { return Record(s.folder + "\\sub\\..", s.name); }, false},
      {"RecordCutShort", MakePlainFile,
       [](const Scene& s) {
         const std::string whole = Record(s.final_folder, s.name);
         return whole.substr(0, whole.size() - 1);
       },
       false},
      {"BytesAfterTheRecord", MakePlainFile,
       [](const Scene& s) { return Record(s.final_folder, s.name) + "x"; }, false},
      {"NoFolder", MakePlainFile, [](const Scene& s) { return Record("", s.name); }, false},
      {"EmptyRecord", MakePlainFile, [](const Scene&) { return std::string(); }, false},
  };
  return cases;
}

class RecordedTemporaryFileTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordedTemporaryFileTest, IsRemovedOnlyWhenSurelyOurs) {
  const RecordCase& c = GetParam();
  ScratchFolder work, destination;
  Scene scene{destination.path(), "", MakeTemporaryFileName()};
  scene.final_folder = EncodeTemporaryFileRecord(scene.folder, scene.name);
  scene.final_folder.resize(scene.final_folder.find('\0'));
  // The final path is the system's own name of the folder.
  EXPECT_EQ(scene.final_folder.substr(0, 4), "\\\\?\\");
  c.prepare(scene);
  WriteFile(destination.File("game.gb"), "rom");
  const std::vector<std::string> before = ListFolder(destination.path());
  // The lock of a run that has ended, with the record in it.
  WriteFile(work.File("run.0123456789abcdef.lock"), c.record(scene));

  WindowsWorkFiles cleaner(work.path());
  cleaner.DeleteAbandoned();
  EXPECT_EQ(ListFolder(work.path()), std::vector<std::string>{});
  std::vector<std::string> expected = before;
  if (c.removed) std::erase(expected, scene.name);
  EXPECT_EQ(ListFolder(destination.path()), expected);
  EXPECT_EQ(ReadFile(destination.File("game.gb")), "rom");
}

INSTANTIATE_TEST_SUITE_P(Table, RecordedTemporaryFileTest, ::testing::ValuesIn(RecordCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// True when the system gives the folder's final path.
bool SystemNamesFolder(const std::string& folder) {
  HANDLE handle = ::CreateFileW(WideFromUtf8(folder).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), 32768, 0);
  ::CloseHandle(handle);
  return length > 0 && length < 32768;
}

TEST(RecordedTemporaryFileTest, AFolderBeyondTheClassicPathLimitIsRecordedWhereTheSystemNamesIt) {
  ScratchFolder work, destination;
  std::string folder = destination.path();
  while (folder.size() < 320) {
    folder += "\\" + std::string(40, 'd');
    ASSERT_TRUE(::CreateDirectoryW(WideFromUtf8("\\\\?\\" + folder).c_str(), nullptr)) << folder;
  }
  const std::string temporary = "\\\\?\\" + folder + "\\" + MakeTemporaryFileName();
  {
    WindowsWorkFiles ended(work.path());
    // Given as the program names it, without the long-path prefix.
    ended.NoteTemporaryFile(folder, temporary.substr(temporary.rfind('\\') + 1));
    WriteFile(temporary, "temporary");
    WriteFile(ended.HostPathOfWorkFile(), "left over");
  }
  ASSERT_TRUE(Exists(temporary));
  WindowsWorkFiles cleaner(work.path());
  cleaner.DeleteAbandoned();
  // Windows names paths of any length, and the file goes. Wine 8 gives no
  // final path beyond 260 characters (ERROR_MORE_DATA): there the folder
  // cannot be written down, and the file stays, as a folder too deep to
  // name stays on Linux.
  const bool named = SystemNamesFolder("\\\\?\\" + folder);
  EXPECT_EQ(Exists(temporary), !named);
  EXPECT_EQ(ListFolder(work.path()), std::vector<std::string>{});
}

TEST(RecordedTemporaryFileTest, ALinkUnderTheRecordedNameIsNeverFollowed) {
  ScratchFolder work, destination;
  const std::string name = MakeTemporaryFileName();
  WriteFile(destination.File("game.gb"), "rom");
  const BOOL made = ::CreateSymbolicLinkW(WideFromUtf8(destination.File(name)).c_str(),
                                          WideFromUtf8(destination.File("game.gb")).c_str(), 0);
  const bool link_made = Exists(destination.File(name));
  if (!link_made) {
    // Wine 8 says it made the link but makes nothing (and Windows makes
    // one only with the privilege or in developer mode): what a link would
    // meet is the check of a folder under the name, in the table above.
    EXPECT_TRUE(made);
  }
  WriteFile(work.File("run.0123456789abcdef.lock"),
            EncodeTemporaryFileRecord(destination.path(), name));
  WindowsWorkFiles cleaner(work.path());
  cleaner.DeleteAbandoned();
  EXPECT_EQ(ReadFile(destination.File("game.gb")), "rom");
  // A link stays as it is: it is no regular file of ours.
  EXPECT_EQ(Exists(destination.File(name)), link_made);
}

}  // namespace
}  // namespace zobrix::windows
