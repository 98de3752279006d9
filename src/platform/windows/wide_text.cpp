// UTF-8 <-> UTF-16 conversion with escapes for bytes that are not UTF-8
// and for lone surrogates.
#include "platform/windows/wide_text.h"

#include <cstdint>
#include <optional>

namespace zobrix::windows {

namespace {

static_assert(sizeof(wchar_t) == 2, "the system's wide characters are UTF-16 code units");

constexpr char32_t EscapeBase = 0xDC00;  // plus the byte: DC80h-DCFFh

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

void AppendEscapes(std::wstring& wide, std::string_view bytes) {
  for (const char byte : bytes) AppendWide(wide, EscapeBase + static_cast<std::uint8_t>(byte));
}

// A surrogate written in three bytes (ED A0-BF 80-BF), the way a lone
// surrogate of a wide name is written; nothing when bytes begin otherwise.
std::optional<char32_t> DecodeSurrogate(std::string_view bytes) {
  if (bytes.size() < 3) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (byte(0) != 0xED || byte(1) < 0xA0 || byte(1) > 0xBF || !IsContinuation(byte(2))) {
    return std::nullopt;
  }
  return 0xD000 | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

// The surrogates written at the start of bytes (there is one), appended
// as themselves where they are lone in the wide text, else as escaped
// bytes: a low surrogate of the escapes' range stays bytes, and high
// surrogates are lone only when the end or a character follows them.
// Gives the number of bytes used.
std::size_t AppendSurrogates(std::wstring& wide, std::string_view bytes) {
  const char32_t first = *DecodeSurrogate(bytes);
  if (IsEscapedByte(first)) {
    AppendEscapes(wide, bytes.substr(0, 1));
    return 1;
  }
  if (IsLowSurrogate(first)) {
    AppendWide(wide, first);
    return 3;
  }
  std::size_t end = 0;
  for (std::optional<char32_t> unit = first; unit && IsHighSurrogate(*unit);
       unit = DecodeSurrogate(bytes.substr(end))) {
    end += 3;
  }
  const std::string_view after = bytes.substr(end);
  if (!after.empty() && DecodeCharacter(after).length == 0) {
    AppendEscapes(wide, bytes.substr(0, end));
    return end;
  }
  for (std::size_t i = 0; i < end; i += 3) AppendWide(wide, *DecodeSurrogate(bytes.substr(i)));
  return end;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  std::size_t position = 0;
  while (position < utf8.size()) {
    const std::string_view rest = utf8.substr(position);
    if (DecodeSurrogate(rest)) {
      position += AppendSurrogates(wide, rest);
      continue;
    }
    const DecodedCharacter character = DecodeCharacter(rest);
    if (character.length == 0) {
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
