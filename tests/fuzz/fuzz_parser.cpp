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
  static World* world = new World();
  World& w = fresh_world(*world);
  PhraseTable* phrases = &w.phrases;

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
    w.run(std::string(p.name) + "\n", 5000);
  }
  return 0;
}
