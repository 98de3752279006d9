#include "platform/dos/dos_pattern.h"

namespace zobrix {

namespace {

// Glob match of '*' (any run of bytes) and '?' (one byte), byte for byte.
bool MatchesGlob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // A '*' in the pattern is always a wildcard, also against a '*' in the
    // name.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool IsDosPath(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char letter = path[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

std::string_view OwnFileName(std::string_view path) {
  const bool dos = IsDosPath(path);
#if defined(_WIN32)
  // Windows separates at either slash in every path, relative ones too.
  const bool backslash_separates = true;
#else
  const bool backslash_separates = dos;
#endif
  const std::size_t split = backslash_separates ? path.find_last_of("\\/") : path.rfind('/');
  if (split != std::string_view::npos) return path.substr(split + 1);
  return dos ? path.substr(2) : path;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  // Both match every name (with a dot by the glob, without one by the
  // stem): a listing asks this for every name it reads.
  if (pattern == "*.*" || pattern == "*") return true;
  if (MatchesGlob(pattern, name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  std::string_view stem = pattern;
  if (stem.ends_with(".*")) {
    stem.remove_suffix(2);
  } else if (stem.ends_with('.')) {
    stem.remove_suffix(1);
  } else {
    return false;
  }
  return MatchesGlob(stem, name);
}

}  // namespace zobrix
