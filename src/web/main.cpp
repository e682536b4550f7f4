// The zabo page's engine: owns the records of the one interpreter in the page's Web Worker,
// wires the browser's console to them and runs the session, telling the page after each line
// what its panel shows.
#include <emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "frontend/main_loop.h"
#include "io/colour.h"
#include "io/context.h"
#include "io/interrupt.h"
#include "library/parser.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "machine/stepper.h"
#include "platform/utf8.h"
#include "random/ranmar.h"
#include "version.h"
#include "web/web_console.h"

namespace {

zabo::Machine g_machine;
zabo::PhraseTable g_phrases;
zabo::ColourState g_colours;
zabo::RanmarState g_ranmar;
zabo::WebConsole g_console;

// Where the page's files live, and are kept in the browser's storage from.
constexpr const char* kHome = "/home/web_user";

EM_JS(void, js_line_done, (const char* json, int length),
      { globalThis.zaboHost.lineDone(json, length); });

// A text of the machine as a JSON string, in UTF-8.
void append_json_string(std::string& json, std::string_view text) {
  json.push_back('"');
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      json.push_back('\\');
      json.push_back(c);
    } else if (b < 0x20 || b == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      json.append(escaped);
    } else {
      char encoded[zabo::kUtf8Max];
      json.append(encoded, static_cast<std::size_t>(zabo::cp850_to_utf8(b, encoded)));
    }
  }
  json.push_back('"');
}

// What the panel shows after a line: the instruction count and time of the line, and the
// phrase table; and how many typed phrases are not saved, which the page warns of before it
// is left. The stacks it reads from the shared memory itself.
void report_line(double elapsed_ms) {
  std::string json = "{\"count\":" + std::to_string(g_machine.instruction_count) +
                     ",\"ms\":" + std::to_string(elapsed_ms) +
                     ",\"unsaved\":" + std::to_string(zabo::phrase_unsaved_count(g_phrases)) +
                     ",\"phrases\":[";
  for (int32_t i = 0; i < g_phrases.phrase_count; ++i) {
    const zabo::Phrase& p = g_phrases.phrases[i];
    if (i > 0) json.push_back(',');
    json.push_back('[');
    append_json_string(json, p.name);
    json.push_back(',');
    append_json_string(json, p.body);
    json.push_back(',');
    append_json_string(json, p.comment);
    json.push_back(']');
  }
  json.append("]}");
  js_line_done(json.data(), static_cast<int>(json.size()));
}

// The warm-up's own records, so that the user's machine and phrases are never touched, and a
// console that shows nothing and reads nothing.
class SilentConsole : public zabo::Platform {
 public:
  void write(std::string_view) override {}
  void apply_attribute(int32_t) override {}
  void set_title(std::string_view) override {}
  int read_line(char*, int) override { return 0; }
  int read_key() override { return -1; }
  uint32_t tick_count() override { return 0; }
  int64_t wall_seconds() override { return 0; }
  bool install_interrupt_handler(int) override { return true; }
  std::string data_directory() override { return {}; }
  void exit_program(int) override {}
};

zabo::Machine g_scratch_machine;
zabo::PhraseTable g_scratch_phrases;
zabo::ColourState g_scratch_colours;
zabo::RanmarState g_scratch_ranmar;
SilentConsole g_silent;

// A line of ordinary work: a counted loop, phrase calls and returns, both stacks, arithmetic.
constexpr char kWarmUpLine[] =
    "Sq =*. Pair ==<Sq>+. \xF5"
    "20000(=Pair 7%#X X 1-)";

// Runs the warm-up line once on the scratch records; returns its milliseconds.
double warm_up_once() {
  zabo::Context ctx{g_scratch_machine, g_scratch_phrases, g_scratch_colours, g_scratch_ranmar,
                    g_silent};
  static bool cleared = false;
  if (!cleared) {
    zabo::machine_clear(g_scratch_machine);
    cleared = true;
  }
  g_scratch_machine.s_depth = g_scratch_machine.m_depth = 0;
  zabo::phrase_table_clear(g_scratch_phrases);
  std::memcpy(g_scratch_machine.program_buffer.data(), kWarmUpLine, sizeof kWarmUpLine);
  const double started = emscripten_get_now();
  // The line's own steps, without the cycle around it, which would take the user's pending
  // interrupts for its own.
  g_scratch_machine.instruction_count = 0;
  zabo::parse_definitions(ctx, g_scratch_machine.program_buffer.data(), false);
  zabo::Position cursor = zabo::machine_start_line(g_scratch_machine);
  zabo::machine_run(ctx, cursor, zabo::kEndlessLoopLimit);
  return emscripten_get_now() - started;
}

}  // namespace

// Runs the warm-up line on scratch records until the browser has compiled the runner with its
// optimising compiler, or until budget_ms have passed; returns the milliseconds it took. A line
// already running never changes to the optimised code, so without this the first line of a
// session (a countdown of 10^8, say) would run start to end in the first, quick compiler's code
// at about half the speed. The optimised code shows as a run in well under the time of the first
// ones (a run of this line takes about 2 ms at first, under 1 ms once optimised); the first run is
// left out, it pays for decoding and compiling.
extern "C" EMSCRIPTEN_KEEPALIVE double zabo_warm_up(double budget_ms) {
  const double started = emscripten_get_now();
  double first_tier = 1e300;
  int fast_runs = 0;  // in a row: one alone may be a pause of the machine ending
  for (int run = 0; emscripten_get_now() - started < budget_ms; ++run) {
    const double ms = warm_up_once();
    if (run >= 1 && run <= 3) {
      if (ms < first_tier) first_tier = ms;
    } else if (run > 3) {
      fast_runs = ms < 0.6 * first_tier ? fast_runs + 1 : 0;
      if (fast_runs == 2) break;
    }
  }
  return emscripten_get_now() - started;
}

// Addresses in the shared memory that the page reads and writes: the stacks and the counter
// for the panel, the interrupt words for Ctrl-C and the Stop button, the incoming file.
extern "C" EMSCRIPTEN_KEEPALIVE uintptr_t zabo_address(int which) {
  const zabo::InterruptWords words = zabo::interrupt_words();
  switch (which) {
    case 0:
      return reinterpret_cast<uintptr_t>(g_machine.s_stack.data());
    case 1:
      return reinterpret_cast<uintptr_t>(&g_machine.s_depth);
    case 2:
      return reinterpret_cast<uintptr_t>(g_machine.m_stack.data());
    case 3:
      return reinterpret_cast<uintptr_t>(&g_machine.m_depth);
    case 4:
      return reinterpret_cast<uintptr_t>(&g_machine.instruction_count);
    case 5:
      return reinterpret_cast<uintptr_t>(&g_machine.stop_flag);
    case 6:
      return reinterpret_cast<uintptr_t>(words.pending);
    case 7:
      return reinterpret_cast<uintptr_t>(words.last_signal);
    case 8:
      return reinterpret_cast<uintptr_t>(zabo::web_incoming_buffer());
    case 9:
      return zabo::web_incoming_capacity();
    default:
      return 0;
  }
}

int main() {
  if (chdir(kHome) != 0) std::perror(kHome);
  zabo::interrupt_bind(&g_machine.stop_flag);
  zabo::Context ctx{g_machine, g_phrases, g_colours, g_ranmar, g_console};
  g_console.on_line_done = report_line;
  report_line(0);
  const int status = zabo::main_loop(ctx, zabo::kEndlessLoopLimit, true);
  g_console.exit_program(status);
  return status;
}
