// Fuzz target: the CD-ROM probe's reading of a mount table.
//
// Input: a mode byte; mode even: the rest is the table, as it is; mode
// odd: the rest gives the fields of the lines (fields separated by a 01h
// byte, lines by a 02h byte), which are written into a table as the kernel
// writes /proc/mounts: a space, a tab, a line end and a backslash in a
// field as a three-digit octal escape (\040, \011, \012, \134).
//
// What must hold, for every input:
// - reading ends, never past the text (AddressSanitizer);
// - a raw table: an optical file system is found exactly when a line's
//   third field (fields are runs of bytes other than blanks and tabs),
//   with the kernel's four escapes decoded, is "iso9660" or "udf";
// - a written table: exactly when one line's own type, before escaping,
//   is "iso9660" or "udf" whole: never for a type that only begins or ends
//   so ("udf2", "fuse.udf", "iso9660 x"), nor for one in another field (a
//   mount point "/mnt/udf disc"); each escaped field decodes back to the
//   field.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/posix/file_system_kinds.h"

namespace zobrix::fuzz {
namespace {

struct Escape {
  char byte;
  std::string_view text;
};
// The bytes the kernel escapes in a field of /proc/mounts.
constexpr std::array<Escape, 4> KernelEscapes = {{
    {' ', "\\040"},
    {'\t', "\\011"},
    {'\n', "\\012"},
    {'\\', "\\134"},
}};

std::string EscapeField(std::string_view field) {
  std::string escaped;
  for (char c : field) {
    const auto* escape = std::find_if(KernelEscapes.begin(), KernelEscapes.end(),
                                      [c](const Escape& e) { return e.byte == c; });
    if (escape != KernelEscapes.end()) {
      escaped += escape->text;
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

std::string DecodeField(std::string_view field) {
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto* escape =
        std::find_if(KernelEscapes.begin(), KernelEscapes.end(),
                     [&](const Escape& e) { return field.substr(i, 4) == e.text; });
    if (escape != KernelEscapes.end()) {
      decoded.push_back(escape->byte);
      i += 3;
    } else {
      decoded.push_back(field[i]);
    }
  }
  return decoded;
}

bool IsOpticalType(std::string_view type) {
  return type == "iso9660" || type == "udf";
}

std::vector<std::string> FieldsOf(std::string_view line) {
  std::vector<std::string> fields;
  std::string current;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!current.empty()) fields.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) fields.push_back(current);
  return fields;
}

bool ReferenceListsOptical(std::string_view table) {
  std::size_t start = 0;
  while (start <= table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string_view::npos) end = table.size();
    const std::vector<std::string> fields = FieldsOf(table.substr(start, end - start));
    if (fields.size() >= 3 && IsOpticalType(DecodeField(fields[2]))) return true;
    start = end + 1;
  }
  return false;
}

// Lines of fields; an empty field becomes "none", a line gets the six
// fields of /proc/mounts.
std::vector<std::vector<std::string>> LinesOf(std::string_view bytes) {
  std::vector<std::vector<std::string>> lines(1, std::vector<std::string>(1));
  for (char c : bytes) {
    if (c == '\x02') {
      lines.emplace_back(1);
    } else if (c == '\x01') {
      lines.back().emplace_back();
    } else {
      lines.back().back().push_back(c);
    }
  }
  const std::array<std::string_view, 6> defaults = {"/dev/sda1", "/", "ext4", "rw", "0", "0"};
  for (std::vector<std::string>& fields : lines) {
    for (std::size_t i = fields.size(); i < defaults.size(); ++i) {
      fields.emplace_back(defaults[i]);
    }
    for (std::string& field : fields) {
      if (field.empty()) field = "none";
    }
  }
  return lines;
}

void CheckWrittenTable(std::string_view bytes) {
  std::string table;
  bool optical = false;
  for (const std::vector<std::string>& fields : LinesOf(bytes)) {
    optical = optical || IsOpticalType(fields[2]);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string escaped = EscapeField(fields[i]);
      Require(DecodeField(escaped) == fields[i], "an escaped field does not decode back");
      table += (i == 0 ? "" : " ") + escaped;
    }
    table += "\n";
  }
  Require(posix::ListsOpticalFileSystem(table) == optical,
          "the probe reads a written mount table wrongly", table);
}

}  // namespace
}  // namespace zobrix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zobrix;
  using namespace zobrix::fuzz;
  if (size < 1) return 0;
  // An exact-size copy, so that a read past the end shows.
  const std::vector<char> rest(data + 1, data + size);
  const std::string_view text(rest.data(), rest.size());
  if ((data[0] & 1) == 0) {
    Require(posix::ListsOpticalFileSystem(text) == ReferenceListsOptical(text),
            "the probe reads a raw mount table wrongly");
  } else {
    CheckWrittenTable(text);
  }
  return 0;
}
