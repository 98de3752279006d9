// The page as plain text: rows to the last non-blank one, trailing blanks
// removed, every byte as its glyph.
#include "platform/screen/text_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/page_writes.h"

namespace zobrix {
namespace {

using zobrix::testing::PutText;

TEST(PageTextTest, PageIsWrittenUpToItsLastNonBlankRowWithoutTrailingBlanks) {
  TextPage page;
  PutText(page, 3, 1, "Licensee  ", 0x1E);
  PutText(page, 1, 4, "\xC9\xCD\xBB");
  PutText(page, 78, 6, "end");
  // Coloured blanks and the other blank bytes are blanks too.
  PutText(page, 1, 9, std::string("  \0\xFF  ", 6), 0x70);
  EXPECT_EQ(RenderPageAsText(page), "  Licensee\n\n\n╔═╗\n\n" + std::string(77, ' ') + "end\n");
}

TEST(PageTextTest, GlyphsReplaceControlBytes) {
  TextPage page;
  PutText(page, 1, 1, std::string("A\x01\x1B\x07\x0A\x0D\x00Z", 8));
  EXPECT_EQ(RenderPageAsText(page), "A☺←•◙♪ Z\n");
}

TEST(PageTextTest, BlankPageIsNoText) {
  EXPECT_EQ(RenderPageAsText(TextPage{}), "");
}

}  // namespace
}  // namespace zobrix
