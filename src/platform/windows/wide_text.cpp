// UTF-8 <-> UTF-16 conversion with escapes for bytes that are not UTF-8
// and for lone surrogates.
#include "platform/windows/wide_text.h"

#include <cstdint>

namespace zobrix::windows {

namespace {

static_assert(sizeof(wchar_t) == 2, "the system's wide characters are UTF-16 code units");

constexpr char32_t EscapeBase = 0xDC00;  // plus the byte: DC80h-DCFFh

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsEscapedByte(char32_t unit) {
  return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

// The well-formed sequence at the start of bytes (not empty): its code
// point and length, or length 0 when the first byte does not begin one. A
// surrogate written in three bytes counts, as Utf8FromWide writes a lone
// one.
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
    if ((byte(i) & 0xC0) != 0x80) return {};
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  if (code_point < lowest || code_point > 0x10FFFF) return {};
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
  if (code_point < 0x80) {
    utf8.push_back(static_cast<char>(code_point));
    return;
  }
  constexpr std::uint8_t LeadBits[] = {0, 0xC0, 0xE0, 0xF0};
  const int tail = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
  utf8.push_back(static_cast<char>(LeadBits[tail] | (code_point >> (6 * tail))));
  for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6) {
    utf8.push_back(static_cast<char>(0x80 | ((code_point >> shift) & 0x3F)));
  }
}

void AppendEscapes(std::wstring& wide, std::string_view bytes) {
  for (const char byte : bytes) AppendWide(wide, EscapeBase + static_cast<std::uint8_t>(byte));
}

// The high surrogates written at the start of bytes (there is one),
// appended as themselves where they stay lone in the wide text: the end or
// a character other than a low surrogate follows them. Else they are
// escaped bytes, which are low surrogates themselves, so the whole run is.
// Gives the number of bytes used.
std::size_t AppendHighSurrogates(std::wstring& wide, std::string_view bytes) {
  std::size_t end = 0;
  while (end < bytes.size() && IsHighSurrogate(DecodeCharacter(bytes.substr(end)).code_point)) {
    end += 3;
  }
  if (end < bytes.size()) {
    const DecodedCharacter after = DecodeCharacter(bytes.substr(end));
    if (after.length == 0 || IsLowSurrogate(after.code_point)) {
      AppendEscapes(wide, bytes.substr(0, end));
      return end;
    }
  }
  for (std::size_t i = 0; i < end; i += 3) {
    AppendWide(wide, DecodeCharacter(bytes.substr(i)).code_point);
  }
  return end;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  std::size_t position = 0;
  while (position < utf8.size()) {
    const std::string_view rest = utf8.substr(position);
    const DecodedCharacter character = DecodeCharacter(rest);
    if (IsHighSurrogate(character.code_point)) {
      position += AppendHighSurrogates(wide, rest);
    } else if (character.length == 0 || IsEscapedByte(character.code_point)) {
      // A low surrogate of the escapes' range stays bytes.
      AppendEscapes(wide, rest.substr(0, 1));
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
    } else {
      AppendUtf8(utf8, unit);
    }
  }
  return utf8;
}

std::wstring LowerAsciiLetters(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return lower;
}

}  // namespace zobrix::windows
