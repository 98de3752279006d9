// Shared checks of the information screen: value rows and template cells.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/testing/test_machine.h"
#include "shell/screens/screen_image.h"

namespace zobrix::info_screen_test {

// Runs the information command on a test machine and checks the page it leaves, in two halves that
// together cover all 80 by 25 cells. ExpectRows checks the values, and ExpectTemplateAround checks
// the rest against the stored screen image. Both take the same InfoRows, whose text lengths draw
// the border between the halves.
constexpr std::uint8_t ValueAttribute = 0x0A;  // light green on black

// The texts the rows 11 to 21 should show from column 35 on.
struct InfoRows {
  std::string filename;
  std::string title;  // 16 cells
  std::string rom_size;
  std::string rom_type;
  std::string sram_size;
  std::string licensee;  // 28 cells
  std::string version;
  std::string header;
  std::string header_checksum;
  std::string checksum;  // "$" and four digits
  std::string language;

  // Index 0 belongs to row 11. The pointers lead into this object, so it must outlive their use.
  std::array<const std::string*, 11> InRowOrder() const {
    return {&filename, &title,  &rom_size,        &rom_type, &sram_size, &licensee,
            &version,  &header, &header_checksum, &checksum, &language};
  }
};

struct InfoRun {
  // Held by pointer, so the run can be returned without moving the machine itself.
  std::unique_ptr<TestMachine> machine;
  int exit_code = 0;
};

inline InfoRun RunInformation(const std::string& argument) {
  InfoRun run{std::make_unique<TestMachine>(std::vector<std::string>{"i", argument})};
  run.exit_code = RunZobrix(*run.machine);
  return run;
}

inline void ExpectRows(const TestMachine& m, const InfoRows& rows) {
  int row = 11;
  for (const std::string* value : rows.InRowOrder()) {
    const int length = static_cast<int>(value->size());
    EXPECT_EQ(m.TextAt(35, row, length), *value) << "row " << row;
    // Colours are checked only up to column 80, the edge of the page.
    for (int i = 0; i < length && 35 + i <= 80; ++i) {
      EXPECT_EQ(m.AttributeAt(35 + i, row), ValueAttribute) << "row " << row << " col " << 35 + i;
    }
    ++row;
  }
}

// Every cell outside the values is the template's.
inline void ExpectTemplateAround(const TestMachine& m, const InfoRows& rows) {
  const ScreenImage& image = InfoScreenImage();
  for (int row = 1; row <= 25; ++row) {
    const int value_length =
        row >= 11 && row <= 21 ? static_cast<int>(rows.InRowOrder()[row - 11]->size()) : 0;
    for (int column = 1; column <= 80; ++column) {
      if (column >= 35 && column < 35 + value_length) continue;
      // Each cell takes two bytes, character then attribute: column 35 of row 11 is at (10 * 80 +
      // 34) * 2 = 1668.
      const std::size_t offset = ((row - 1) * 80 + (column - 1)) * 2;
      ASSERT_EQ(m.CharAt(column, row), image[offset]) << "col " << column << " row " << row;
      ASSERT_EQ(m.AttributeAt(column, row), image[offset + 1])
          << "col " << column << " row " << row;
    }
  }
}

}  // namespace zobrix::info_screen_test
