// UTF-8 <-> UTF-16 conversion with escapes for bytes that are not UTF-8.
#include "platform/windows/wide_text.h"

#include <cstdint>

namespace zobrix::windows {

namespace {

static_assert(sizeof(wchar_t) == 2, "the system's wide characters are UTF-16 code units");

constexpr char32_t EscapeBase = 0xDC00;  // plus the byte: DC80h-DCFFh
constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsContinuation(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The well-formed sequence at the start of bytes: its code point and
// length, or length 0 when the first byte does not begin one.
struct DecodedCharacter {
  char32_t code_point = 0;
  std::size_t length = 0;
};

DecodedCharacter DecodeCharacter(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07, lowest = 0x10000;
  } else {
    return {};
  }
  if (bytes.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return {};
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (code_point < lowest || code_point > 0x10FFFF || surrogate) return {};
  return {code_point, length};
}

void AppendWide(std::wstring& wide, char32_t code_point) {
  if (code_point < 0x10000) {
    wide.push_back(static_cast<wchar_t>(code_point));
    return;
  }
  const char32_t offset = code_point - 0x10000;
  wide.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
  wide.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
}

void AppendUtf8(std::string& utf8, char32_t code_point) {
  const auto put = [&](char32_t value) { utf8.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsEscapedByte(char32_t unit) {
  return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  std::size_t position = 0;
  while (position < utf8.size()) {
    const DecodedCharacter character = DecodeCharacter(utf8.substr(position));
    if (character.length == 0) {
      AppendWide(wide, EscapeBase + static_cast<std::uint8_t>(utf8[position]));
      ++position;
    } else {
      AppendWide(wide, character.code_point);
      position += character.length;
    }
  }
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string utf8;
  utf8.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(wide[i]);
    if (IsHighSurrogate(unit) && i + 1 < wide.size() &&
        IsLowSurrogate(static_cast<char16_t>(wide[i + 1]))) {
      const char32_t low = static_cast<char16_t>(wide[++i]);
      AppendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (IsEscapedByte(unit)) {
      utf8.push_back(static_cast<char>(unit - EscapeBase));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(utf8, ReplacementCharacter);
    } else {
      AppendUtf8(utf8, unit);
    }
  }
  return utf8;
}

}  // namespace zobrix::windows
