// The Linux console: standard input and output, the terminal's colours and title, the signals
// and clocks, behind the Platform seam.
#pragma once

#include <termios.h>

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
  bool show_controls;  // a terminal: control bytes of the machine's text are shown, not obeyed
  bool closed;         // the reader went away, or writing failed; further output is dropped
  int failure;         // errno of the write that failed (a closed pipe is not a failure), or 0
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
// Converts to UTF-8; with show_controls, a control byte other than tab and line feed is shown
// in caret form (ESC as ^[), so text loaded from a file cannot drive the terminal.
void output_machine_text(OutputState& out, std::string_view bytes);
void output_flush(OutputState& out);

// A wait for input that a signal other than an interrupt ended (the program was continued, the
// window was resized): the waiter looks at what changed and waits again.
inline constexpr int kWoken = -3;

// console_input.cpp: reads more of standard input behind what is held. Returns the bytes added,
// 0 at the end of input, kInterrupted, or kWoken when woken is true and a signal other than an
// interrupt came (otherwise it goes on waiting).
int input_fill(InputState& in, bool woken);
// console_input.cpp: the next machine byte of standard input, pos bytes past what was taken.
// Returns 1 with the byte, kEndOfInput or kInterrupted; pos moves past the bytes it stood for.
int input_peek_byte(InputState& in, std::size_t& pos, unsigned char& byte);
void input_take(InputState& in, std::size_t count);
int input_read_line(InputState& in, char* buffer, int limit);
// One key from what the terminal sends; an escape sequence that came in one piece is one key.
int input_read_key(InputState& in, bool terminal);

// terminal.cpp: the escape sequences, the single-key mode and what the signal handlers give
// back to the terminal and take again.
bool fd_is_terminal(int fd);
bool colour_wanted();
// False for TERM=dumb or no TERM at all: such a terminal gets no escape sequence.
bool escapes_wanted();
// Writes the SGR sequence for a console attribute into out; returns its length.
int sgr_for_attribute(int32_t attribute, char* out);
// Keeps the mode standard input has at the start, to give it back at every way out.
void terminal_record_start();
// Single keys without echo on standard input; false when it is not a terminal.
bool terminal_keys_on();
void terminal_keys_off();
bool terminal_keys_active();
// What is on the terminal now, for the handlers: the colour sequence and the title sequence.
void terminal_note_colour(const char* sequence, int length);
void terminal_note_title(std::string_view sequence);
bool terminal_colour_written();
bool terminal_title_pushed();
// The bytes that give the terminal its own colours and title back.
std::string_view terminal_restore_bytes();
struct TerminalSnapshot {
  termios mode;
  bool have_mode;
};
// Async-signal-safe: the mode found at the start, colours and title back; the snapshot keeps
// the program's mode so that resume can take it again with the colour and the title.
void terminal_restore_async();
// Async-signal-safe: the mode found at the start alone, whatever the editor or the pager set.
void terminal_restore_mode();
void terminal_suspend_async(TerminalSnapshot& snapshot);
void terminal_resume_async(const TerminalSnapshot& snapshot);
bool terminal_window_size(int& rows, int& columns);

// signals.cpp
// What a delivered SIGINT or SIGQUIT calls, with kSigInt or kSigBreak; it runs inside the signal
// handler, so it may only do what is async-signal-safe.
using InterruptCallback = void (*)(int signal_number);
void set_interrupt_callback(InterruptCallback callback);
bool install_signal_handler(int signal_number);
// Ctrl-Z, SIGTERM, SIGHUP and window changes, for a program on a terminal.
void install_terminal_handlers();
// A write to a pipe whose reader went away fails with EPIPE instead of killing the program, so
// that the program ends its own way, with the terminal as it was (see console_output.cpp).
void ignore_broken_pipes();
// Waits until standard input has something to read or a signal arrives, without the race
// between a signal and the start of the wait. Returns 1, kInterrupted or kWoken.
int wait_for_input();
// The interrupts so far are reported: the next wait for input waits for a new one.
void forget_interrupt_signal();
// Whether the program was continued after a stop, or the window resized, since last asked.
bool take_continued();
bool take_resized();

// clock.cpp
uint32_t monotonic_ms();
int64_t epoch_seconds();

// data_dir.cpp
std::string find_data_directory();

class LinuxConsole : public Platform {
 public:
  // Looks at what standard input and output are and at the user's colour wishes.
  void start();
  // The line editor, on a terminal that takes escape sequences; false when lines are read
  // plain (no terminal, TERM=dumb, a build without the editor).
  bool start_line_editor();
  void set_completion_names(NameSource names, NameSource comments, const void* data);

  void write(std::string_view bytes) override;
  void apply_attribute(int32_t attribute) override;
  void set_title(std::string_view title) override;
  int read_line(char* buffer, int limit) override;
  int read_edited_line(char* buffer, int limit, LineKind kind) override;
  int read_key() override;
  bool window_size(int& rows, int& columns) override;
  bool at_terminal() override;
  void forget_interrupts() override;
  int status_width() override;
  void set_status(std::string_view text) override;
  void single_keys(bool on) override;
  void erase_line() override;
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
  bool escapes;  // a terminal that takes escape sequences (not TERM=dumb)
  bool colour_enabled;
  bool editing;  // lines come from the line editor

 private:
  // Keeps what stands on the cursor's row, as the terminal got it: the prompt to draw again.
  void note_row(std::string_view bytes, bool machine_text);
  bool row_fits();
  int take_pending(char* buffer, int limit);

  std::string row;
  std::size_t row_width;
  bool row_drawable;  // holds nothing that moves the cursor but the text itself
  std::string prompt;
  bool resume_prompt;  // an interrupt came while the line was edited: the same prompt again
  bool input_ended;
  std::string pending;  // the edited line in machine bytes, handed out in pieces
  std::size_t pending_taken;
  bool status_wanted;  // the summary of the stacks beside the prompt (ZABO_RPROMPT=0: none)
  std::string status;  // as the editor draws it
};

}  // namespace zabo
