#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linux/linux_console.h"
#include "platform/utf8.h"

namespace zabo {

int input_fill(InputState& in, bool woken) {
  if (in.ended) return 0;
  if (in.end == in.bytes.size() && in.start > 0) {
    std::memmove(in.bytes.data(), in.bytes.data() + in.start, in.end - in.start);
    in.end -= in.start;
    in.start = 0;
  }
  // A line of machine bytes needs at most four input bytes each, far less than the buffer, so
  // there is always room here.
  if (in.end == in.bytes.size()) return 0;
  for (;;) {
    int waited = wait_for_input();
    if (waited == kInterrupted) return kInterrupted;
    if (waited == kWoken) {
      if (woken) return kWoken;
      // A plain read has nothing to draw again: what woke it is of no further use.
      take_continued();
      take_resized();
      continue;
    }
    break;
  }
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, in.bytes.data() + in.end, in.bytes.size() - in.end);
    if (n > 0) {
      in.end += static_cast<std::size_t>(n);
      return static_cast<int>(n);
    }
    if (n < 0 && errno == EINTR) return kInterrupted;
    in.ended = true;
    return 0;
  }
}

int input_peek_byte(InputState& in, std::size_t& pos, unsigned char& byte) {
  for (;;) {
    std::size_t available = in.end - in.start - pos;
    if (available > 0) {
      int used = utf8_to_cp850(in.bytes.data() + in.start + pos, available, in.ended, byte);
      if (used > 0) {
        pos += static_cast<std::size_t>(used);
        return 1;
      }
    } else if (in.ended) {
      return kEndOfInput;
    }
    // Either nothing is held or a sequence waits for its last bytes.
    int added = input_fill(in, false);
    if (added == kInterrupted) return kInterrupted;
    if (added == 0 && !in.ended) return kEndOfInput;  // no room left: nothing more can come
  }
}

void input_take(InputState& in, std::size_t count) {
  in.start += count;
  if (in.start == in.end) in.start = in.end = 0;
}

int input_read_line(InputState& in, char* buffer, int limit) {
  std::size_t pos = 0;
  int n = 0;
  while (n < limit - 1) {
    unsigned char byte;
    int r = input_peek_byte(in, pos, byte);
    if (r == kInterrupted) return kInterrupted;  // nothing taken: the next call starts over
    if (r == kEndOfInput) break;
    buffer[n++] = static_cast<char>(byte);
    if (byte == '\n') break;
  }
  input_take(in, pos);
  buffer[n] = 0;
  return n > 0 ? n : kEndOfInput;
}

int input_read_key(InputState& in, bool terminal) {
  std::size_t pos = 0;
  unsigned char byte;
  int r = input_peek_byte(in, pos, byte);
  if (r != 1) return r;
  int key = byte;
  // A key such as an arrow sends Esc and more in one burst, while Esc alone comes by itself;
  // only what has already arrived is looked at, so a lone Esc is never kept waiting.
  if (terminal && byte == kEscapeKey && pos < in.end - in.start) {
    const unsigned char* p = in.bytes.data() + in.start;
    std::size_t held = in.end - in.start;
    unsigned char next = p[pos++];
    key = next;
    if (next == '[' || next == 'O') {
      while (pos < held && p[pos] >= 0x20 && p[pos] <= 0x3F) ++pos;
      if (pos < held && p[pos] >= 0x40 && p[pos] <= 0x7E) key = p[pos++];
    }
  }
  input_take(in, pos);
  return key;
}

}  // namespace zabo
