// The Linux console: standard input and output, the terminal's colours and title, the signals
// and clocks, behind the Platform seam.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace zabo {

// Output waits here until a read, an exit or a full buffer, unless it goes to a terminal.
struct OutputState {
  std::array<char, 64 * 1024> bytes;
  std::size_t used;
  bool write_through;  // a terminal shows everything at once, in order with the colours
  bool closed;         // the reader went away; further output is dropped
};

// Bytes of standard input not yet handed out. A line is taken from here only once it is
// complete, so a read that a signal cuts short loses nothing.
struct InputState {
  std::array<unsigned char, 8192> bytes;
  std::size_t start;
  std::size_t end;
  bool ended;
};

// console_output.cpp: the buffer and the conversion of machine bytes to UTF-8.
void output_raw(OutputState& out, std::string_view bytes);
void output_machine_text(OutputState& out, std::string_view bytes);
void output_flush(OutputState& out);

// console_input.cpp: the next machine byte of standard input, pos bytes past what was taken.
// Returns 1 with the byte, kEndOfInput or kInterrupted; pos moves past the bytes it stood for.
int input_peek_byte(InputState& in, std::size_t& pos, unsigned char& byte);
void input_take(InputState& in, std::size_t count);
int input_read_line(InputState& in, char* buffer, int limit);
// One key from what the terminal sends; an escape sequence that came in one piece is one key.
int input_read_key(InputState& in, bool terminal);

// terminal.cpp: the escape sequences and the unechoed key mode.
bool fd_is_terminal(int fd);
bool colour_wanted();
// Writes the SGR sequence for a console attribute into out; returns its length.
int sgr_for_attribute(int32_t attribute, char* out);
// Turns off line editing and echo on standard input; false when it is not a terminal.
bool terminal_raw_begin();
void terminal_raw_end();

// signals.cpp
// What a delivered SIGINT or SIGQUIT calls, with kSigInt or kSigBreak; it runs inside the signal
// handler, so it may only do what is async-signal-safe.
using InterruptCallback = void (*)(int signal_number);
void set_interrupt_callback(InterruptCallback callback);
bool install_signal_handler(int signal_number);
// Waits until standard input has something to read or a signal arrives, without the race
// between a signal and the start of the wait. Returns 1, or kInterrupted.
int wait_for_input();

// clock.cpp
uint32_t monotonic_ms();
int64_t epoch_seconds();

// data_dir.cpp
std::string find_data_directory();

class LinuxConsole : public Platform {
 public:
  // Looks at what standard input and output are and at the user's colour wishes.
  void start();

  void write(std::string_view bytes) override;
  void apply_attribute(int32_t attribute) override;
  void set_title(std::string_view title) override;
  int read_line(char* buffer, int limit) override;
  int read_key() override;
  uint32_t tick_count() override;
  int64_t wall_seconds() override;
  bool install_interrupt_handler(int signal_number) override;
  std::string data_directory() override;
  void exit_program(int status) override;

  // Bytes that are already in the terminal's own encoding (the usage text with its paths).
  void write_unconverted(std::string_view bytes);

  OutputState out;
  InputState in;
  bool stdin_terminal;
  bool stdout_terminal;
  bool colour_enabled;
  bool colour_written;
  bool title_pushed;
};

}  // namespace zabo
