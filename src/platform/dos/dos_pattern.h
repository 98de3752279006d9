// DOS names on any host: drive-letter paths and the wildcard patterns of a
// directory search.
#pragma once

#include <string_view>

#include "platform/dos/ascii_case.h"

namespace zobrix {

// Either slash, as DOS takes both between a path's components.
template <typename Char>
constexpr bool IsSeparator(Char c) {
  return c == Char('/') || c == Char('\\');
}

// True when path starts with a drive letter and a colon.
bool IsDosPath(std::string_view path);

// A file's own name, the last component of its path as the host splits it:
// on POSIX only '/' separates, so "x\\ZOBLIST.DOC" is a name of its own,
// and a DOS path splits at a backslash and after its drive too; on Windows
// either slash separates in every path.
std::string_view OwnFileName(std::string_view path);

// True when a name holds a wildcard ('*' or '?').
bool HasWildcards(std::string_view name);

// DOS wildcard match of one name, byte for byte: '*' any run of bytes, '?'
// one byte; a name without a dot has an empty extension, so "GAME.*" and
// "GAME." match "GAME", and "*.*" matches every name.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace zobrix
