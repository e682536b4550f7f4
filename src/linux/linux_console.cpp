#include "linux/linux_console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "linux/line_editor.h"
#include "platform/codepage.h"
#include "platform/utf8.h"
#include "platform/utf8_text.h"

namespace zabo {

namespace {

constexpr std::string_view kPushTitle = "\x1b[22;0t";
// Bytes of a prompt that the editor draws but that take no room on the screen lie between two
// of these.
constexpr char kPromptEscape = '\1';
// Beyond this, what stands on the cursor's row is no prompt to draw again.
constexpr std::size_t kPromptMax = 512;
// The summary of the stacks beside the prompt needs a window this wide, and never gets more.
constexpr int kStatusLeastColumns = 60;
constexpr int kStatusMaxWidth = 60;

}  // namespace

void LinuxConsole::start() {
  out.used = 0;
  out.closed = false;
  out.failure = 0;
  in.start = in.end = 0;
  in.ended = false;
  stdin_terminal = fd_is_terminal(STDIN_FILENO);
  stdout_terminal = fd_is_terminal(STDOUT_FILENO);
  escapes = stdout_terminal && escapes_wanted();
  out.write_through = stdout_terminal;
  out.show_controls = stdout_terminal;
  colour_enabled = escapes && colour_wanted();
  editing = false;
  input_ended = false;
  resume_prompt = false;
  row.clear();
  row_width = 0;
  row_drawable = true;
  pending.clear();
  pending_taken = 0;
  ignore_broken_pipes();
  status_wanted = false;
  status.clear();
  if (stdin_terminal) terminal_record_start();
  if (stdin_terminal || stdout_terminal) install_terminal_handlers();
}

bool LinuxConsole::start_line_editor() {
  if (!stdin_terminal || !escapes) return false;
  editing = line_editor_start(in);
  const char* status_setting = std::getenv("ZABO_RPROMPT");
  status_wanted = status_setting == nullptr || std::string_view(status_setting) != "0";
  // Between two lines the terminal stays in single keys without echo, so a key typed while a
  // line runs or the moment a prompt shows is never echoed by the terminal: the editor shows it.
  if (editing) terminal_keys_on();
  return editing;
}

void LinuxConsole::set_completion_names(NameSource names, NameSource comments, const void* data) {
  line_editor_set_names(names, comments, data);
}

void LinuxConsole::note_row(std::string_view bytes, bool machine_text) {
  if (!editing) return;
  std::size_t line_end = bytes.rfind('\n');
  if (line_end != std::string_view::npos) {
    row.clear();
    row_width = 0;
    row_drawable = true;
    bytes.remove_prefix(line_end + 1);
  }
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) row_drawable = false;
    if (!machine_text || b < 0x80) {
      row.push_back(c);
    } else {
      char encoded[kUtf8Max];
      row.append(encoded, static_cast<std::size_t>(cp850_to_utf8(b, encoded)));
    }
    if (!machine_text && (b & 0xC0) == 0x80) continue;  // a UTF-8 continuation takes no room
    ++row_width;
  }
  if (row.size() > kPromptMax) row_drawable = false;
}

void LinuxConsole::write(std::string_view bytes) {
  output_machine_text(out, bytes);
  note_row(bytes, true);
  if (out.write_through) output_flush(out);
}

void LinuxConsole::write_unconverted(std::string_view bytes) {
  output_raw(out, bytes);
  note_row(bytes, false);
  if (out.write_through) output_flush(out);
}

void LinuxConsole::apply_attribute(int32_t attribute) {
  if (!colour_enabled) return;
  char sequence[16];
  int length = sgr_for_attribute(attribute, sequence);
  output_raw(out, std::string_view(sequence, length));
  terminal_note_colour(sequence, length);
  if (editing) {
    row.push_back(kPromptEscape);
    row.append(sequence, static_cast<std::size_t>(length));
    row.push_back(kPromptEscape);
  }
  if (out.write_through) output_flush(out);
}

void LinuxConsole::set_title(std::string_view title) {
  if (!escapes) return;
  std::string sequence = "\x1b]0;";
  for (char c : title) {
    char encoded[kUtf8Max];
    sequence.append(
        encoded, static_cast<std::size_t>(cp850_to_utf8(static_cast<unsigned char>(c), encoded)));
  }
  sequence += '\x07';
  if (!terminal_title_pushed()) output_raw(out, kPushTitle);
  terminal_note_title(sequence);
  output_raw(out, sequence);
  output_flush(out);
}

int LinuxConsole::read_line(char* buffer, int limit) {
  if (editing) return read_edited_line(buffer, limit, LineKind::kPlain);
  // Whatever the program said must be seen before it waits for an answer.
  output_flush(out);
  int result = input_read_line(in, buffer, limit);
  if (result == kEndOfInput && stdin_terminal) {
    // Ctrl-D at a terminal: what comes next, the shell's prompt too, starts on a line of its
    // own; the terminal can still be read, as Ctrl-D is a key there.
    if (escapes) write("\n");
    in.ended = false;
  }
  return result;
}

int LinuxConsole::take_pending(char* buffer, int limit) {
  int n = 0;
  while (n < limit - 1 && pending_taken < pending.size()) {
    char c = pending[pending_taken++];
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n;
}

int LinuxConsole::read_edited_line(char* buffer, int limit, LineKind kind) {
  if (!editing) {
    const int result = read_line(buffer, limit);
    if (!stdin_terminal || kind == LineKind::kCommand) return result;
    // A question left: what follows starts on a line of its own, after the ^C or ^D the
    // terminal echoed (read_line has ended the line at Ctrl-D where escapes are wanted).
    if (result == kInterrupted || (result == kEndOfInput && !escapes)) write("\n");
    return result == kEndOfInput ? kCancelled : result;
  }
  output_flush(out);
  // A long line goes to the machine in the pieces a plain read would give it.
  if (pending_taken < pending.size()) return take_pending(buffer, limit);
  if (input_ended) {
    write("\n");
    return kEndOfInput;
  }
  // The prompt is on the screen already; the editor draws it again over itself, so that it
  // can draw the whole line again whenever it has to.
  if (resume_prompt) {
    if (row_width > 0) write("\n");
  } else {
    prompt = row_drawable && row_fits() ? row : std::string();
    if (!prompt.empty()) {
      output_raw(out, "\r");
    } else if (row_width > 0) {
      write("\n");
    }
    output_flush(out);
  }
  resume_prompt = false;
  const std::string& right = kind == LineKind::kCommand ? status : std::string();
  std::string line;
  int result;
  for (;;) {
    result = line_editor_read(prompt, right, kind, line);
    if (result != 1) break;
    const char32_t unknown = first_unknown_character(line);
    if (unknown == 0) break;
    // The line stays in the history: Up brings it back to be mended.
    write_unconverted(unknown_character_message(unknown));
    // The prompt is drawn again by the editor on the line after the message.
  }
  // The editor leaves the terminal without line mode or echo; the pager's exact mode again.
  terminal_keys_on();
  row.clear();
  row_width = 0;
  row_drawable = true;
  if (result == kInterrupted) {
    // The typed text is dropped; after the interrupt's message the same prompt comes again,
    // unless the interrupt leaves a question.
    write("\n");
    resume_prompt = kind == LineKind::kCommand;
    return kInterrupted;
  }
  if (result == kEndOfInput) {
    // The shell's prompt, or what the program says next, starts on a line of its own.
    write("\n");
    // Ctrl-D at a question leaves it; at the prompt the front end decides whether to end, and
    // the terminal can still be read unless it is gone.
    if (kind != LineKind::kCommand && !in.ended) return kCancelled;
    input_ended = in.ended;
    return kEndOfInput;
  }
  pending.clear();
  pending_taken = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    unsigned char byte;
    i += static_cast<std::size_t>(utf8_to_cp850(
        reinterpret_cast<const unsigned char*>(line.data()) + i, line.size() - i, true, byte));
    pending.push_back(static_cast<char>(byte));
  }
  // A line the machine takes in pieces is run as a pipe would run it, but the user hears of it.
  const std::size_t length = pending.size() - (pending.back() == '\n' ? 1 : 0);
  if (kind == LineKind::kCommand && length > static_cast<std::size_t>(limit - 1)) {
    write_unconverted(long_line_message(length, limit));
  }
  return take_pending(buffer, limit);
}

bool LinuxConsole::row_fits() {
  int rows = 0, columns = 0;
  if (!terminal_window_size(rows, columns)) return row_width < 40;
  return row_width + 1 < static_cast<std::size_t>(columns);
}

int LinuxConsole::read_key() {
  output_flush(out);
  // Typed-ahead bytes are already here; only an empty buffer needs the terminal in key mode.
  bool raw = stdin_terminal && !terminal_keys_active() && in.start == in.end && terminal_keys_on();
  int key = input_read_key(in, stdin_terminal);
  if (raw) terminal_keys_off();
  return key;
}

void LinuxConsole::single_keys(bool on) {
  if (!stdin_terminal || editing) return;
  if (on) {
    terminal_keys_on();
  } else {
    terminal_keys_off();
  }
}

bool LinuxConsole::at_terminal() {
  return stdin_terminal;
}

void LinuxConsole::forget_interrupts() {
  forget_interrupt_signal();
}

int LinuxConsole::status_width() {
  if (!editing || !status_wanted) return 0;
  int rows = 0, columns = 0;
  if (!terminal_window_size(rows, columns) || columns < kStatusLeastColumns) return 0;
  // Half the window at most, so that a line can be typed before it meets the summary.
  return std::min(columns / 2 - 2, kStatusMaxWidth);
}

void LinuxConsole::set_status(std::string_view text) {
  status = line_editor_status(text, colour_enabled);
}

bool LinuxConsole::window_size(int& rows, int& columns) {
  if (!escapes) return false;
  return terminal_window_size(rows, columns);
}

void LinuxConsole::erase_line() {
  if (!escapes) return;
  output_raw(out, "\r\x1b[K");
  row.clear();
  row_width = 0;
  row_drawable = true;
  if (out.write_through) output_flush(out);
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
  terminal_keys_off();
  // The shell gets its own colours and title back.
  output_raw(out, terminal_restore_bytes());
  output_flush(out);
  // Output that was lost is a failure of the run, whatever ended it.
  if (out.failure != 0 && status == 0) status = 1;
  std::exit(status);
}

}  // namespace zabo
