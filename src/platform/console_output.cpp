#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux_console.h"
#include "platform/utf8.h"

namespace zabo {

namespace {

void write_all(OutputState& out, const char* data, std::size_t size) {
  while (size > 0 && !out.closed) {
    ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0) {
      // A signal only delays the write; any other failure means nobody reads any more.
      if (errno == EINTR) continue;
      out.closed = true;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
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
    if (b < 0x80) continue;
    output_raw(out, bytes.substr(run, i - run));
    char encoded[kUtf8Max];
    output_raw(out, std::string_view(encoded, cp850_to_utf8(b, encoded)));
    run = i + 1;
  }
  output_raw(out, bytes.substr(run));
}

}  // namespace zabo
