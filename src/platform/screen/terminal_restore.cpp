// The restore bytes and the leave move, built without the heap.
#include "platform/screen/terminal_restore.h"

#include <cstring>

namespace zobrix {

std::size_t BuildRestoreBytes(char (&out)[RestoreBytesCapacity], int row) {
  std::size_t length = sizeof TerminalRestoreBytes - 1;
  std::memcpy(out, TerminalRestoreBytes, length);
  if (row <= 0) return length;
  out[length++] = '\x1b';
  out[length++] = '[';
  char digits[12];
  std::size_t count = 0;
  for (int rest = row; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
  while (count > 0) out[length++] = digits[--count];
  out[length++] = 'H';
  out[length++] = '\r';
  out[length++] = '\n';
  return length;
}

}  // namespace zobrix
