// The zabo page's engine: owns the records of the one interpreter in the page's Web Worker,
// wires the browser's console to them and runs the session, telling the page after each line
// what its panel shows.
#include <emscripten.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "frontend/main_loop.h"
#include "io/colour.h"
#include "io/context.h"
#include "io/interrupt.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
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

}  // namespace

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
