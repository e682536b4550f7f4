#include "frontend/script.h"

#include <algorithm>
#include <cstring>

#include "frontend/cycle.h"
#include "io/colour.h"
#include "io/interrupt.h"
#include "platform/platform.h"

namespace zabo {

namespace {

// What the prompt would read at once: up to and including the line feed, at most a line's worth.
std::size_t next_piece(std::string_view rest) {
  std::size_t limit = std::min<std::size_t>(rest.size(), kLineLimit - 1);
  std::size_t line_feed = rest.substr(0, limit).find('\n');
  return line_feed == std::string_view::npos ? limit : line_feed + 1;
}

}  // namespace

ScriptEnd run_script(Context& ctx, std::string_view text, int64_t guard_limit) {
  Machine& m = ctx.machine;
  while (!text.empty()) {
    if (interrupt_last_signal() != 0) break;
    cycle_begin(ctx);
    // Where the prompt would have been: what follows is in the default colour.
    set_colour(ctx, 0);
    std::size_t n = next_piece(text);
    std::memcpy(m.program_buffer.data(), text.data(), n);
    m.program_buffer[n] = 0;
    text.remove_prefix(n);
    int64_t line_start_time = ctx.platform.wall_seconds();
    if (cycle_run_line(ctx, line_start_time, guard_limit) == LineEnd::kQuit)
      return ScriptEnd::kQuit;
  }
  if (interrupt_last_signal() == 0) return ScriptEnd::kEndOfText;
  // An interrupt between two lines, or one that the run did not report, still shows.
  report_interrupts(ctx);
  return ScriptEnd::kInterrupted;
}

std::string_view script_without_interpreter_line(std::string_view text) {
  if (!text.starts_with("#!")) return text;
  std::size_t line_feed = text.find('\n');
  return line_feed == std::string_view::npos ? std::string_view{} : text.substr(line_feed + 1);
}

}  // namespace zabo
