// The restore bytes and the leave move, built without the heap.
#include "platform/screen/terminal_restore.h"

#include <charconv>
#include <cstring>
#include <iterator>

namespace zobrix {

std::size_t BuildRestoreBytes(char (&out)[RestoreBytesCapacity], int row) {
  std::size_t length = sizeof TerminalRestoreBytes - 1;
  std::memcpy(out, TerminalRestoreBytes, length);
  if (row <= 0) return length;
  out[length++] = '\x1b';
  out[length++] = '[';
  // to_chars takes no heap and no locale either.
  length = static_cast<std::size_t>(std::to_chars(out + length, std::end(out), row).ptr - out);
  out[length++] = 'H';
  out[length++] = '\r';
  out[length++] = '\n';
  return length;
}

}  // namespace zobrix
