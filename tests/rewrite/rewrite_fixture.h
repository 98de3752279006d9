// Shared pieces of the rewriting commands' tests: ROM files in a temp dir,
// the progress meter's rows as they must look, and work-drive checks.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/display.h"
#include "platform/key_source.h"
#if !defined(_WIN32)
#include "platform/posix/drive_table.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/sys_calls.h"
#endif
#include "platform/testing/test_machine.h"
#include "platform/testing/tree_removal.h"
#include "rom_builder.h"
#if !defined(_WIN32)
#include "support/file_mode.h"
#endif
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "text/text_helpers.h"

namespace zobrix::testing {

// The CD-ROM guard's line for the work file.
inline const std::string WorkFileCdromMessage =
    std::string("ERROR: Can't create/modify \"C:\\ZOBRIX\xFF\xFF.$$$\" on CD-ROM Drive");

// The CD-ROM guard's line for a path as typed.
inline std::string CdromMessage(const std::string& path) {
  return "ERROR: Can't create/modify \"" + UpperCase(path) + "\" on CD-ROM Drive";
}

// The meter's box characters (code page 437).
inline const std::string MeterTopLeft = "\xDA\xC4\xBF ";

// Row y of a meter at column 1: corner piece, label (cut to 50), a blank,
// a corner, lines up to column 57 and the closing corner at 58.
inline std::string MeterTopRow(const std::string& label) {
  const std::string shown = label.substr(0, 50);
  return MeterTopLeft + shown + " \xDA" + std::string(51 - shown.size(), '\xC4') + "\xBF";
}

// Row y + 1: the 54 visible cells; cell i is dark when 11 * percent > 20 * i.
inline std::string MeterBarRow(int percent) {
  if (percent > 100) percent = 100;
  std::string row = "\xB3 ";
  for (int i = 1; i <= 54; ++i) row += (11 * percent > 20 * i) ? '\xB2' : '\xB0';
  return row + " \xB3";
}

// Row y + 2: lines, the percentage right-aligned in three characters, "%".
inline std::string MeterBottomRow(int percent) {
  if (percent > 100) percent = 100;
  std::string digits = std::to_string(percent);
  digits = std::string(3 - digits.size(), ' ') + digits;
  return "\xC0" + std::string(49, '\xC4') + "\xD9" + digits + "%\xC0\xC4\xD9";
}

// Checks the meter at column 1, rows 9 to 11.
inline void ExpectMeter(const TestMachine& m, int percent, const std::string& label) {
  EXPECT_EQ(m.TextAt(1, 9, 58), MeterTopRow(label));
  EXPECT_EQ(m.TextAt(1, 10, 58), MeterBarRow(percent));
  EXPECT_EQ(m.TextAt(1, 11, 58), MeterBottomRow(percent));
  // The label is white, the "%" white only at 100 percent.
  EXPECT_EQ(m.AttributeAt(5, 9), 0x0F);
  EXPECT_EQ(m.AttributeAt(55, 11), percent >= 100 ? 0x0F : 0x07);
}

// Files in the work drive that are work files (not the run lock).
inline std::vector<std::string> WorkFilesLeft(TestMachine& m) {
  std::vector<std::string> left;
  for (const std::string& name : ListDirectory(m.WorkDirectory())) {
    if (name.find("ZOBRIX") != std::string::npos) left.push_back(name);
  }
  return left;
}

#if !defined(_WIN32)
inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

// A display that looks at the page after every change, so that a test can
// follow what a command showed while it worked.
class WatchingDisplay : public NullDisplay {
 public:
  using Watcher = std::function<void(const TextPage&)>;
  explicit WatchingDisplay(Watcher watcher) : watcher_(std::move(watcher)) {}
  void TakeOver(const TextPage& page) override { watcher_(page); }
  void Update(const TextPage& page, bool) override { watcher_(page); }

 private:
  Watcher watcher_;
};

// Runs the program like the test machine does, with a watching display and
// a work drive of its own.
class WatchedMachine : public Machine {
 public:
  WatchedMachine(std::vector<std::string> arguments, WatchingDisplay::Watcher watcher,
                 SysCalls& sys = SysCalls::Posix())
      : Machine(
            std::move(arguments),
            std::make_unique<PosixFileSystem>(std::make_unique<DriveTable>(MakeDirectory()), sys),
            std::make_unique<WatchingDisplay>(std::move(watcher)),
            std::make_unique<ScriptedKeys>()) {}
  ~WatchedMachine() override { RemoveTree(WorkDirectory()); }
  const std::string& WorkDirectory() {
    return static_cast<PosixFileSystem&>(file_system()).drives().WorkDirectory();
  }

 protected:
  // The fixture's tests read the page, not standard error.
  void WriteStandardError(std::string_view line) override { standard_error_ += line; }

 private:
  std::string standard_error_;
  static std::string MakeDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zobrix-watch-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }
};
#endif

// Columns from..from+length-1 of a row of a page.
inline std::string PageText(const TextPage& page, int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(page.CharAt(column + i, row)));
  return text;
}

// The values a watched text field took, in order, each change once.
class FieldHistory {
 public:
  FieldHistory(int column, int row, int length) : column_(column), row_(row), length_(length) {}
  void Look(const TextPage& page) {
    const std::string now = PageText(page, column_, row_, length_);
    if (values_.empty() || values_.back() != now) values_.push_back(now);
  }
  const std::vector<std::string>& values() const { return values_; }

 private:
  int column_, row_, length_;
  std::vector<std::string> values_;
};

// The meter's percentage field as it reads for a percentage.
inline std::string PercentField(int percent) {
  std::string digits = std::to_string(percent > 100 ? 100 : percent);
  return std::string(3 - digits.size(), ' ') + digits;
}

// The percentages a meter must show, each change once, for blocks of
// block_size over two passes that copy pass_bytes[0] and pass_bytes[1].
inline std::vector<std::string> ExpectedMeterHistory(std::int64_t done, std::int64_t total,
                                                     std::int64_t pass1_bytes,
                                                     std::int64_t pass2_bytes,
                                                     std::int64_t block_size) {
  std::vector<std::string> history;
  auto show = [&](int percent) {
    const std::string field = PercentField(percent);
    if (history.empty() || history.back() != field) history.push_back(field);
  };
  auto percent_of = [&](std::int64_t d) {
    // done / total * 100, halves away from zero, as the meter shows it
    return static_cast<int>(std::floor(static_cast<double>(d) / total * 100.0 + 0.5));
  };
  show(0);
  for (std::int64_t pass_bytes : {pass1_bytes, pass2_bytes}) {
    for (std::int64_t left = pass_bytes; left > 0; left -= std::min(left, block_size)) {
      done += std::min(left, block_size);
      show(percent_of(done));
    }
  }
  show(100);
  return history;
}

}  // namespace zobrix::testing
