// Any text through the parenthesis check and the definitions parser, then every phrase that it
// stored run by name.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_world.h"
#include "library/parser.h"
#include "machine/stepper.h"

using namespace zabo;
using namespace zabo::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_directory();
  empty_scratch_directory();
  static PhraseTable* phrases = new PhraseTable();
  Machine& m = shared_machine();
  clear_records(m, *phrases);
  World w(m, *phrases);
  interrupt_bind(&m.stop_flag);

  std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by the string
  if (parens_balanced(w.ctx, text.c_str())) {
    int32_t count = parse_definitions(w.ctx, text.c_str());
    if (count < 0 || phrases->phrase_count > kPhraseCapacity) __builtin_trap();
  }
  for (int32_t i = 0; i < phrases->phrase_count; ++i) {
    const Phrase& p = phrases->phrases[i];
    if (strnlen(p.name, sizeof p.name) == sizeof p.name ||
        strnlen(p.body, sizeof p.body) == sizeof p.body ||
        strnlen(p.comment, sizeof p.comment) == sizeof p.comment ||
        phrase_find(*phrases, p.name) != i) {
      __builtin_trap();
    }
    std::size_t n = std::strlen(p.name);
    std::memcpy(m.program_buffer.data(), p.name, n);
    m.program_buffer[n] = '\n';
    m.program_buffer[n + 1] = 0;
    m.text_register = m.program_buffer.data();
    m.text_length = static_cast<int32_t>(n + 1);
    m.stop_flag = 0;
    m.instruction_count = 0;
    Position cursor = m.program_buffer.data();
    machine_run(w.ctx, cursor, 5000);
  }
  return 0;
}
