#include "platform/linux_console.h"

#include <unistd.h>

#include <cstdlib>

namespace zabo {

namespace {

constexpr std::string_view kResetColours = "\x1b[0m";
// xterm keeps a stack of titles: the user's own comes back when the program ends.
constexpr std::string_view kPushTitle = "\x1b[22;0t";
constexpr std::string_view kPopTitle = "\x1b[23;0t";

}  // namespace

void LinuxConsole::start() {
  out.used = 0;
  out.closed = false;
  in.start = in.end = 0;
  in.ended = false;
  stdin_terminal = fd_is_terminal(STDIN_FILENO);
  stdout_terminal = fd_is_terminal(STDOUT_FILENO);
  out.write_through = stdout_terminal;
  colour_enabled = stdout_terminal && colour_wanted();
  colour_written = false;
  title_pushed = false;
}

void LinuxConsole::write(std::string_view bytes) {
  output_machine_text(out, bytes);
  if (out.write_through) output_flush(out);
}

void LinuxConsole::write_unconverted(std::string_view bytes) {
  output_raw(out, bytes);
  if (out.write_through) output_flush(out);
}

void LinuxConsole::apply_attribute(int32_t attribute) {
  if (!colour_enabled) return;
  char sequence[16];
  output_raw(out, std::string_view(sequence, sgr_for_attribute(attribute, sequence)));
  colour_written = true;
  if (out.write_through) output_flush(out);
}

void LinuxConsole::set_title(std::string_view title) {
  if (!stdout_terminal) return;
  if (!title_pushed) output_raw(out, kPushTitle);
  title_pushed = true;
  output_raw(out, "\x1b]0;");
  output_machine_text(out, title);
  output_raw(out, "\x07");
  output_flush(out);
}

int LinuxConsole::read_line(char* buffer, int limit) {
  // Whatever the program said must be seen before it waits for an answer.
  output_flush(out);
  return input_read_line(in, buffer, limit);
}

int LinuxConsole::read_key() {
  output_flush(out);
  // Typed-ahead bytes are already here; only an empty buffer needs the terminal in key mode.
  bool raw = stdin_terminal && in.start == in.end && terminal_raw_begin();
  int key = input_read_key(in, stdin_terminal);
  if (raw) terminal_raw_end();
  return key;
}

uint32_t LinuxConsole::tick_count() {
  return monotonic_ms();
}

int64_t LinuxConsole::wall_seconds() {
  return epoch_seconds();
}

bool LinuxConsole::install_interrupt_handler(int signal_number) {
  return install_signal_handler(signal_number);
}

std::string LinuxConsole::data_directory() {
  return find_data_directory();
}

void LinuxConsole::exit_program(int status) {
  terminal_raw_end();
  // The shell gets its own colours and title back.
  if (colour_written) output_raw(out, kResetColours);
  if (title_pushed) output_raw(out, kPopTitle);
  output_flush(out);
  std::exit(status);
}

}  // namespace zabo
