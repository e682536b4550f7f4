#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linux/linux_console.h"

namespace zabo {

namespace {

// Everything the signal handlers need to give the terminal back and to take it again, kept
// as plain bytes so that they can use it with write() and tcsetattr() alone.
struct TerminalRecord {
  termios original;  // the mode the program found, given back at every way out
  bool have_original;
  volatile sig_atomic_t keys;  // single keys, no echo: the pager's mode and the editor's rest
  char colour[16];             // the SGR sequence in force
  volatile sig_atomic_t colour_length;
  volatile sig_atomic_t colour_written;
  char title[192];  // the title sequence, already encoded
  volatile sig_atomic_t title_length;
  volatile sig_atomic_t title_pushed;
};
TerminalRecord g_terminal{};

constexpr char kResetColours[] = "\x1b[0m";
// xterm keeps a stack of titles: the user's own comes back when the program ends.
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";

// Console colours count blue, green, red from bit 0; ANSI counts red, green, blue.
int ansi_colour(int console_colour) {
  return ((console_colour & 1) << 2) | (console_colour & 2) | ((console_colour & 4) >> 2);
}

void write_quietly(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

termios single_key_mode(const termios& from) {
  termios raw = from;
  // Signals stay on, so Ctrl-C still stops the machine while a key is awaited.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

bool fd_is_terminal(int fd) {
  return isatty(fd) == 1;
}

bool colour_wanted() {
  const char* no_colour = std::getenv("NO_COLOR");
  return no_colour == nullptr || no_colour[0] == 0;
}

bool escapes_wanted() {
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != 0 && std::strcmp(term, "dumb") != 0;
}

int sgr_for_attribute(int32_t attribute, char* out) {
  int foreground = attribute & 0xF;
  int background = (attribute >> 4) & 0xF;
  int fg = ((foreground & 8) ? 90 : 30) + ansi_colour(foreground);
  // A black background is the terminal's own, whatever colour that is.
  int bg = background == 0 ? 49 : ((background & 8) ? 100 : 40) + ansi_colour(background);
  return std::snprintf(out, 16, "\x1b[%d;%dm", fg, bg);
}

void terminal_record_start() {
  g_terminal.have_original = tcgetattr(STDIN_FILENO, &g_terminal.original) == 0;
}

bool terminal_keys_on() {
  if (!g_terminal.have_original) return false;
  termios raw = single_key_mode(g_terminal.original);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  g_terminal.keys = 1;
  return true;
}

void terminal_keys_off() {
  if (!g_terminal.keys) return;
  g_terminal.keys = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.original);
}

bool terminal_keys_active() {
  return g_terminal.keys != 0;
}

void terminal_note_colour(const char* sequence, int length) {
  g_terminal.colour_length = 0;  // a handler in between sees no half-written sequence
  std::memcpy(g_terminal.colour, sequence, static_cast<std::size_t>(length));
  g_terminal.colour_length = length;
  g_terminal.colour_written = 1;
}

void terminal_note_title(std::string_view sequence) {
  std::size_t length = std::min(sequence.size(), sizeof g_terminal.title);
  g_terminal.title_length = 0;
  std::memcpy(g_terminal.title, sequence.data(), length);
  g_terminal.title_length = static_cast<int>(length);
  g_terminal.title_pushed = 1;
}

bool terminal_colour_written() {
  return g_terminal.colour_written != 0;
}

bool terminal_title_pushed() {
  return g_terminal.title_pushed != 0;
}

std::string_view terminal_restore_bytes() {
  if (g_terminal.colour_written && g_terminal.title_pushed) return "\x1b[0m\x1b[23;0t";
  if (g_terminal.colour_written) return kResetColours;
  if (g_terminal.title_pushed) return kPopTitle;
  return "";
}

void terminal_restore_mode() {
  if (g_terminal.have_original) tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.original);
}

void terminal_restore_async() {
  terminal_restore_mode();
  std::string_view bytes = terminal_restore_bytes();
  write_quietly(bytes.data(), bytes.size());
}

void terminal_suspend_async(TerminalSnapshot& snapshot) {
  snapshot.have_mode = g_terminal.have_original && tcgetattr(STDIN_FILENO, &snapshot.mode) == 0;
  terminal_restore_async();
}

void terminal_resume_async(const TerminalSnapshot& snapshot) {
  if (snapshot.have_mode) tcsetattr(STDIN_FILENO, TCSANOW, &snapshot.mode);
  if (g_terminal.title_pushed) {
    write_quietly(kPushTitle, sizeof kPushTitle - 1);
    write_quietly(g_terminal.title, static_cast<std::size_t>(g_terminal.title_length));
  }
  if (g_terminal.colour_written) {
    write_quietly(g_terminal.colour, static_cast<std::size_t>(g_terminal.colour_length));
  }
}

bool terminal_window_size(int& rows, int& columns) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return false;
  }
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

}  // namespace zabo
