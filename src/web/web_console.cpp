#include "web/web_console.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/utf8.h"
#include "platform/utf8_text.h"

namespace zabo {

namespace {

// The JavaScript half lives in worker.js, under globalThis.zaboHost.
EM_JS(void, js_output, (const char* bytes, int length),
      { globalThis.zaboHost.output(bytes, length); });
EM_JS(void, js_title, (const char* bytes, int length),
      { globalThis.zaboHost.title(bytes, length); });
// What a read asks the page for: a new line; the same prompt again, the line just given having
// been refused; the rest of a line longer than the shared text area.
constexpr int kReadNew = 0;
constexpr int kReadAgain = 1;
constexpr int kReadMore = 2;
EM_JS(int, js_read_line, (char* buffer, int capacity, int kind, int what),
      { return globalThis.zaboHost.readLine(buffer, capacity, kind, what); });
EM_JS(int, js_read_key, (), { return globalThis.zaboHost.readKey(); });
EM_JS(int, js_window_size, (int* rows, int* columns),
      { return globalThis.zaboHost.windowSize(rows, columns); });
EM_JS(void, js_exit, (int status), { globalThis.zaboHost.exit(status); });

// Output may wait this long for more before it goes to the page.
constexpr uint32_t kFlushMs = 40;
constexpr std::size_t kFlushBytes = 16 * 1024;
// The raw UTF-8 of a line typed on the page comes through the text area of the buffer shared
// with the page (TEXT_CAPACITY in page.js), a longer line in several pieces.
constexpr int kTypedCapacity = 8192;

// The incoming file: a name, a line feed, then the bytes; its size is the program buffer's, the
// most that L or P could take.
constexpr std::size_t kIncomingCapacity = (std::size_t{4} << 20) + 256;
char g_incoming[kIncomingCapacity];

// Control bytes of the machine's text are shown, not obeyed, as on a terminal.
bool is_control(unsigned char b) {
  return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F;
}

int ansi_colour(int console_colour) {
  return ((console_colour & 1) << 2) | (console_colour & 2) | ((console_colour & 4) >> 2);
}

}  // namespace

char* web_incoming_buffer() {
  return g_incoming;
}

std::size_t web_incoming_capacity() {
  return kIncomingCapacity;
}

void WebConsole::flush() {
  if (!out.empty()) js_output(out.data(), static_cast<int>(out.size()));
  out.clear();
  last_flush = tick_count();
}

void WebConsole::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (is_control(b)) {
      out.push_back('^');
      out.push_back(static_cast<char>(b == 0x7F ? '?' : b + '@'));
      continue;
    }
    char encoded[kUtf8Max];
    out.append(encoded, static_cast<std::size_t>(cp850_to_utf8(b, encoded)));
  }
  if (out.size() >= kFlushBytes || tick_count() - last_flush >= kFlushMs) flush();
}

void WebConsole::apply_attribute(int32_t attribute) {
  const int foreground = attribute & 0xF;
  const int background = (attribute >> 4) & 0xF;
  const int fg = ((foreground & 8) ? 90 : 30) + ansi_colour(foreground);
  // A black background is the widget's own.
  const int bg = background == 0 ? 49 : ((background & 8) ? 100 : 40) + ansi_colour(background);
  char sequence[24];
  const int n = std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dm", fg, bg);
  out.append(sequence, static_cast<std::size_t>(n));
}

void WebConsole::set_title(std::string_view title) {
  std::string utf8;
  for (const char c : title) {
    char encoded[kUtf8Max];
    utf8.append(encoded,
                static_cast<std::size_t>(cp850_to_utf8(static_cast<unsigned char>(c), encoded)));
  }
  js_title(utf8.data(), static_cast<int>(utf8.size()));
}

int WebConsole::take_pending(char* buffer, int limit) {
  int n = 0;
  while (n < limit - 1 && pending_taken < pending.size()) {
    const char c = pending[pending_taken++];
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = 0;
  if (pending_taken == pending.size()) {
    pending.clear();
    pending_taken = 0;
  }
  return n;
}

void WebConsole::take_offered_file() {
  const char* name_end = static_cast<const char*>(std::memchr(g_incoming, '\n', 256));
  if (name_end == nullptr) return;
  const std::string name(g_incoming, static_cast<std::size_t>(name_end - g_incoming));
  std::size_t size = 0;
  std::memcpy(&size, name_end + 1, sizeof(uint32_t));
  const char* data = name_end + 1 + sizeof(uint32_t);
  if (size > kIncomingCapacity - static_cast<std::size_t>(data - g_incoming)) return;
  if (std::FILE* file = std::fopen(name.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

int WebConsole::read_page_line(std::string& line, LineKind kind, int what) {
  line.clear();
  std::vector<char> chunk(kTypedCapacity);
  int n;
  while ((n = js_read_line(chunk.data(), kTypedCapacity, static_cast<int>(kind), what)) ==
         kFileOffered) {
    take_offered_file();
  }
  if (n <= 0) return n;
  line.append(chunk.data(), static_cast<std::size_t>(n));
  // The page ends every line with a line feed; a longer line comes in several pieces.
  while (line.back() != '\n') {
    n = js_read_line(chunk.data(), kTypedCapacity, static_cast<int>(kind), kReadMore);
    if (n <= 0) break;
    line.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return 1;
}

int WebConsole::read_edited_line(char* buffer, int limit, LineKind kind) {
  if (limit <= 1) return kEndOfInput;
  if (pending.empty()) {
    std::string typed;
    int n;
    int what = kReadNew;
    for (;;) {
      flush();
      n = read_page_line(typed, kind, what);
      if (n <= 0) break;
      // A character the machine's page lacks would become '?', an instruction: the line is
      // not run. It stays in the page's history, so Up brings it back to be mended.
      const char32_t unknown = first_unknown_character(typed);
      if (unknown == 0) break;
      out.append(unknown_character_message(unknown));
      what = kReadAgain;
    }
    // Ctrl-D at a question leaves it as Ctrl-C does; it never ends the session there.
    if (n == kEndOfInput && kind != LineKind::kCommand) return kCancelled;
    if (n < 0) return n;  // kEndOfInput or kInterrupted
    // The page sends UTF-8; the machine takes code page 850.
    const auto* p = reinterpret_cast<const unsigned char*>(typed.data());
    std::size_t at = 0;
    const std::size_t size = typed.size();
    while (at < size) {
      unsigned char byte = 0;
      const int used = utf8_to_cp850(p + at, size - at, true, byte);
      pending.push_back(static_cast<char>(byte));
      at += static_cast<std::size_t>(used > 0 ? used : 1);
    }
    if (pending.empty()) return kEndOfInput;
    // A line the machine takes in pieces is run as it comes, but the user hears of it.
    const std::size_t length = pending.size() - (pending.back() == '\n' ? 1 : 0);
    if (kind == LineKind::kCommand && length > static_cast<std::size_t>(limit - 1)) {
      out.append(long_line_message(length, limit));
    }
    line_started = emscripten_get_now();
  }
  return take_pending(buffer, limit);
}

int WebConsole::read_line(char* buffer, int limit) {
  return read_edited_line(buffer, limit, LineKind::kPlain);
}

// The page is typed at as a terminal is: its questions can be left, and Ctrl-D warns of
// typed phrases not saved.
bool WebConsole::at_terminal() {
  return true;
}

int WebConsole::read_key() {
  flush();
  return js_read_key();
}

bool WebConsole::window_size(int& rows, int& columns) {
  return js_window_size(&rows, &columns) != 0;
}

void WebConsole::erase_line() {
  out.append("\r\x1b[K");
}

void WebConsole::line_done() {
  const double elapsed = emscripten_get_now() - line_started;
  flush();
  if (on_line_done != nullptr) on_line_done(elapsed);
}

uint32_t WebConsole::tick_count() {
  return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

int64_t WebConsole::wall_seconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

// The page's Ctrl-C and Stop button store into the machine's stop flag themselves.
bool WebConsole::install_interrupt_handler(int signal_number) {
  (void)signal_number;
  return true;
}

std::string WebConsole::data_directory() {
  return "/usr/share/zabo";
}

void WebConsole::exit_program(int status) {
  flush();
  js_exit(status);
}

}  // namespace zabo
