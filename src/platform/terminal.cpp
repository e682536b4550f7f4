#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux_console.h"

namespace zabo {

namespace {

struct RawMode {
  termios saved;
  bool active;
};
RawMode g_raw_mode{};

// Console colours count blue, green, red from bit 0; ANSI counts red, green, blue.
int ansi_colour(int console_colour) {
  return ((console_colour & 1) << 2) | (console_colour & 2) | ((console_colour & 4) >> 2);
}

}  // namespace

bool fd_is_terminal(int fd) {
  return isatty(fd) == 1;
}

bool colour_wanted() {
  const char* no_colour = std::getenv("NO_COLOR");
  return no_colour == nullptr || no_colour[0] == 0;
}

int sgr_for_attribute(int32_t attribute, char* out) {
  int foreground = attribute & 0xF;
  int background = (attribute >> 4) & 0xF;
  int fg = ((foreground & 8) ? 90 : 30) + ansi_colour(foreground);
  // A black background is the terminal's own, whatever colour that is.
  int bg = background == 0 ? 49 : ((background & 8) ? 100 : 40) + ansi_colour(background);
  return std::snprintf(out, 16, "\x1b[%d;%dm", fg, bg);
}

bool terminal_raw_begin() {
  if (tcgetattr(STDIN_FILENO, &g_raw_mode.saved) != 0) return false;
  termios raw = g_raw_mode.saved;
  // Signals stay on, so Ctrl-C still stops the machine while a key is awaited.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
  g_raw_mode.active = true;
  return true;
}

void terminal_raw_end() {
  if (!g_raw_mode.active) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_raw_mode.saved);
  g_raw_mode.active = false;
}

}  // namespace zabo
