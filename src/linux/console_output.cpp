#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/linux_console.h"
#include "platform/error_text.h"
#include "platform/utf8.h"

namespace zabo {

namespace {

// Said once, on standard error, when standard output cannot take what the program writes; the
// program goes on (what it saves may still matter) and ends with status 1.
void report_failure(int error) {
  char message[160];
  const int n =
      std::snprintf(message, sizeof message,
                    "zabo: ecriture impossible sur la sortie standard : %s\n", error_text(error));
  if (n > 0) {
    [[maybe_unused]] ssize_t ignored =
        ::write(STDERR_FILENO, message, std::min(static_cast<std::size_t>(n), sizeof message - 1));
  }
}

// The quiet end: the terminal that standard input may still be gets its mode back, and the
// program ends as it does at the end of its input.
[[noreturn]] void end_quietly() {
  terminal_restore_mode();
  std::_Exit(0);
}

void write_all(OutputState& out, const char* data, std::size_t size) {
  while (size > 0 && !out.closed) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0) {
      // A signal only delays the write.
      if (errno == EINTR) continue;
      out.closed = true;
      // A reader that went away (zabo | head) ends the program quietly: nothing it does from
      // now on can be seen, and a loop that prints would otherwise run for ever.
      if (errno == EPIPE) end_quietly();
      out.failure = errno;
      report_failure(errno);
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

bool is_control(unsigned char b) {
  return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F;
}

}  // namespace

void output_flush(OutputState& out) {
  write_all(out, out.bytes.data(), out.used);
  out.used = 0;
}

void output_raw(OutputState& out, std::string_view bytes) {
  if (out.closed) return;
  if (out.used + bytes.size() > out.bytes.size()) output_flush(out);
  if (bytes.size() > out.bytes.size()) {
    write_all(out, bytes.data(), bytes.size());
    return;
  }
  std::memcpy(out.bytes.data() + out.used, bytes.data(), bytes.size());
  out.used += bytes.size();
}

void output_machine_text(OutputState& out, std::string_view bytes) {
  std::size_t run = 0;  // start of the pending stretch of ASCII, copied in one piece
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    const bool control = out.show_controls && is_control(b);
    if (b < 0x80 && !control) continue;
    output_raw(out, bytes.substr(run, i - run));
    if (control) {
      const char caret[2] = {'^', static_cast<char>(b ^ 0x40)};
      output_raw(out, std::string_view(caret, 2));
    } else {
      char encoded[kUtf8Max];
      output_raw(out, std::string_view(encoded, cp850_to_utf8(b, encoded)));
    }
    run = i + 1;
  }
  output_raw(out, bytes.substr(run));
}

}  // namespace zabo
