// The SVG picture of a text page: one rectangle per run of equal background,
// one text element per run of equal foreground, every glyph at its cell.
#include "page_svg.h"

#include "platform/screen/cp437.h"

namespace zobrix::tools {

namespace {

constexpr int PictureWidth = PageColumns * SvgCellWidth;
constexpr int PictureHeight = PageRows * SvgCellHeight;
// The font size and baseline that make box-drawing glyphs of common
// monospace fonts meet across rows.
constexpr int FontSize = 17;
constexpr int Baseline = 16;
// The visible cursor (scan lines 5-6 of 8) as a bar near the cell's foot.
constexpr int CursorTop = 17;
constexpr int CursorHeight = 2;

constexpr std::string_view FontFamily =
    "'DejaVu Sans Mono', 'Cascadia Mono', Menlo, Consolas, 'Liberation Mono', monospace";

struct Cell {
  std::uint8_t character;
  std::uint8_t attribute;
};

Cell CellAt(std::span<const std::uint8_t, PageBytes> cells, int column, int row) {
  const std::size_t offset = (static_cast<std::size_t>(row - 1) * PageColumns + (column - 1)) * 2;
  return Cell{cells[offset], cells[offset + 1]};
}

int ForegroundOf(Cell cell) {
  return cell.attribute & 0x0F;
}
// Bit 7 is the blink bit, not part of the colour.
int BackgroundOf(Cell cell) {
  return (cell.attribute >> 4) & 0x07;
}

int Left(int column) {
  return (column - 1) * SvgCellWidth;
}
int Top(int row) {
  return (row - 1) * SvgCellHeight;
}

void AppendRect(std::string& out, int x, int y, int width, int height, int colour) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"";
  out += VgaPaletteHex[colour];
  out += "\"/>\n";
}

void AppendBackgroundRuns(std::string& out, std::span<const std::uint8_t, PageBytes> cells,
                          int row) {
  int first = 1;
  for (int column = 2; column <= PageColumns + 1; ++column) {
    if (column <= PageColumns &&
        BackgroundOf(CellAt(cells, column, row)) == BackgroundOf(CellAt(cells, first, row))) {
      continue;
    }
    AppendRect(out, Left(first), Top(row), (column - first) * SvgCellWidth, SvgCellHeight,
               BackgroundOf(CellAt(cells, first, row)));
    first = column;
  }
}

// Columns first..last, blanks inside included, each glyph placed at its
// own cell so that the columns line up whatever the font's advance.
void AppendTextRun(std::string& out, std::span<const std::uint8_t, PageBytes> cells, int row,
                   int first, int last) {
  std::string xs;
  std::string glyphs;
  for (int column = first; column <= last; ++column) {
    if (!xs.empty()) xs += ' ';
    xs += std::to_string(Left(column));
    glyphs += EscapeXml(Cp437Glyph(CellAt(cells, column, row).character));
  }
  out += "<text x=\"" + xs + "\" y=\"" + std::to_string(Top(row) + Baseline) + "\" fill=\"";
  out += VgaPaletteHex[ForegroundOf(CellAt(cells, first, row))];
  out += "\">" + glyphs + "</text>\n";
}

// A run is the stretch from one drawn glyph to the last following glyph of
// the same colour; blanks show no foreground, so they never break a run.
void AppendForegroundRuns(std::string& out, std::span<const std::uint8_t, PageBytes> cells,
                          int row) {
  int first = 0;
  int last = 0;
  for (int column = 1; column <= PageColumns; ++column) {
    const Cell cell = CellAt(cells, column, row);
    if (IsBlankGlyph(cell.character)) continue;
    if (first != 0 && ForegroundOf(cell) == ForegroundOf(CellAt(cells, first, row))) {
      last = column;
      continue;
    }
    if (first != 0) AppendTextRun(out, cells, row, first, last);
    first = last = column;
  }
  if (first != 0) AppendTextRun(out, cells, row, first, last);
}

void AppendCursor(std::string& out, std::span<const std::uint8_t, PageBytes> cells,
                  const SvgCursor& cursor) {
  if (!cursor.visible) return;
  if (cursor.column < 1 || cursor.column > PageColumns) return;
  if (cursor.row < 1 || cursor.row > PageRows) return;
  const Cell cell = CellAt(cells, cursor.column, cursor.row);
  out += "<g id=\"cursor\">\n";
  AppendRect(out, Left(cursor.column), Top(cursor.row) + CursorTop, SvgCellWidth, CursorHeight,
             ForegroundOf(cell));
  out += "</g>\n";
}

}  // namespace

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string RenderCellsSvg(std::span<const std::uint8_t, PageBytes> cells, const SvgCursor& cursor,
                           std::string_view title) {
  const std::string width = std::to_string(PictureWidth);
  const std::string height = std::to_string(PictureHeight);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
         "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
  if (!title.empty()) out += "<title>" + EscapeXml(title) + "</title>\n";
  out += "<g id=\"background\" shape-rendering=\"crispEdges\">\n";
  for (int row = 1; row <= PageRows; ++row) AppendBackgroundRuns(out, cells, row);
  out += "</g>\n";
  out += "<g id=\"text\" font-family=\"" + EscapeXml(FontFamily) + "\" font-size=\"" +
         std::to_string(FontSize) + "\" xml:space=\"preserve\" style=\"white-space:pre\">\n";
  for (int row = 1; row <= PageRows; ++row) AppendForegroundRuns(out, cells, row);
  out += "</g>\n";
  AppendCursor(out, cells, cursor);
  out += "</svg>\n";
  return out;
}

std::string RenderPageSvg(const TextPage& page, std::string_view title) {
  const SvgCursor cursor{page.CursorVisible(), page.cursor_column(), page.cursor_row()};
  return RenderCellsSvg(std::span<const std::uint8_t, PageBytes>(page.Segment(ColourSegment)),
                        cursor, title);
}

}  // namespace zobrix::tools
