// The browser's console: the engine runs in a Web Worker, its output goes to the page's
// terminal widget and its reads wait on memory shared with the page (worker.js holds the
// JavaScript half of every call).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zabo {

// What a read gives besides a count or a key: the page put a file in the incoming buffer.
inline constexpr int kFileOffered = -10;

class WebConsole : public Platform {
 public:
  void write(std::string_view bytes) override;
  void apply_attribute(int32_t attribute) override;
  void set_title(std::string_view title) override;
  int read_line(char* buffer, int limit) override;
  int read_edited_line(char* buffer, int limit, LineKind kind) override;
  int read_key() override;
  bool window_size(int& rows, int& columns) override;
  bool at_terminal() override;
  void erase_line() override;
  uint32_t tick_count() override;
  int64_t wall_seconds() override;
  bool install_interrupt_handler(int signal_number) override;
  std::string data_directory() override;
  void exit_program(int status) override;
  void line_done() override;

  // Called after each line typed at the prompt, with the milliseconds it ran.
  void (*on_line_done)(double elapsed_ms) = nullptr;

  // Hands what is written so far to the page.
  void flush();

 private:
  int take_pending(char* buffer, int limit);
  // Reads a whole line typed on the page, in UTF-8 with its line feed; what asks for a new line
  // or the same prompt again. Returns 1, or what the page answered instead.
  int read_page_line(std::string& line, LineKind kind, int what);
  // Writes the file the page offered into the working directory.
  void take_offered_file();

  std::string out;  // UTF-8 for the page, sent at a read, when full, or every few ms
  uint32_t last_flush = 0;
  std::string pending;  // a line read from the page, in machine bytes, handed out in pieces
  std::size_t pending_taken = 0;
  double line_started = 0;  // when the page last gave a line, in the page's milliseconds
};

// The buffer the page writes an added file into: a name line, then the bytes.
char* web_incoming_buffer();
std::size_t web_incoming_capacity();

}  // namespace zabo
