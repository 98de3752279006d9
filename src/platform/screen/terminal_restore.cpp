// The leave move, built without the heap.
#include "platform/screen/terminal_restore.h"

namespace zobrix {

std::size_t AppendLeaveMove(char* out, int row) {
  std::size_t length = 0;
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
