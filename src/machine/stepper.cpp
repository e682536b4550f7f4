// The stepper runs a text in place, one byte at a time: every byte is one jump through a table
// of the instruction set to the code of that byte. The read-run loop's own loop of steps is fused
// into the same function (machine_run_bytes), so that the top of S, the instruction count and the
// scan position stay in registers for a whole line; machine_step is the same code stopping after
// one step. Two shortcuts save work that the byte-by-byte reading would repeat without changing any
// effect of it: the scan caches (names and skipped loops, where the run starts) and a literal
// taken together with the '-' or '+' right after it (op_literal). machine_run_reference is the
// same stepper without them. The decoded runner (decoded_run.cpp) goes faster still and hands
// every step it does not take itself to this stepper.

#include "machine/stepper.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "io/colour.h"
#include "io/print.h"
#include "machine/char_class.h"
#include "machine/instruction_set.h"
#include "machine/number_input.h"
#include "machine/outward.h"
#include "machine/phrase_table.h"
#include "machine/runner_common.h"
#include "machine/stack_display.h"
#include "machine/text_scan.h"
#include "platform/platform.h"
#include "random/ranmar.h"

namespace zabo {

[[gnu::cold, gnu::noinline]] const ParenCacheEntry& scan_cache_learn_paren(ScanCache& cache,
                                                                           Position p) {
  ParenCacheEntry& entry = cache.parens[scan_cache_slot(p)];
  entry = {p, cache.generation, closing_paren(p)};
  return entry;
}

namespace {

inline Position end_of_text(Position p) {
  return p + std::strlen(p);
}

// Every full stack ends the line the same way: the message with the depth, then stop_flag, which
// the run tests after the step. Kept out of line, since no loop that runs long ever gets here.
[[gnu::cold, gnu::noinline]] void report_overflow(Context& ctx, const char* message,
                                                  int32_t depth) {
  print_format(ctx, message, depth);
  ctx.machine.stop_flag.store(1, std::memory_order_relaxed);
}
constexpr const char* kSOverflow = "Depassement de pile !! (%d)\n";
constexpr const char* kMOverflow = "Depassement de memoire !! (%d)\n";
constexpr const char* kCallOverflow = "Depassement de la pile phrase !! (%d)\n";
constexpr const char* kLoopOverflow = "Depassement de la pile boucle !! (%d)\n";

// The scan caches' misses: the name at p (its capital and small letter already seen) and the
// group that opens at p, scanned and looked up as the stepper would, stamped with the current
// generation. Out of line, so that the stepper's loops keep their registers.
[[gnu::cold, gnu::noinline]] const NameCacheEntry& learn_name(ScanCache& cache,
                                                              const PhraseTable& phrases,
                                                              Position p) {
  uint32_t hash;
  Position end = scan_name_after_capital(p, hash);
  NameCacheEntry& entry = cache.names[scan_cache_slot(p)];
  entry = {p, cache.generation, phrase_find_hashed(phrases, std::string_view(p, end - p), hash),
           static_cast<int32_t>(end - p)};
  return entry;
}

// The file commands move the scan to the text they load; taking the position by value keeps the
// stepper's own scan position in a register.
Position load_library(Context& ctx, Position p) {
  command_load_library(ctx, p);
  return p;
}
Position load_program(Context& ctx, Position p) {
  command_load_program(ctx, p);
  return p;
}

// How the code of a byte hands on. Every op_ label below ends in one of three exits, named after
// what happens next; a NUL at the new position p means something different for each:
//
//   SCAN()           the scan goes on at p within the same step: after a blank, a string, a
//                    literal, a phrase entered by name or by @. A NUL there is the end-of-text
//                    instruction: counted, the cursor stays on it, and the step ends.
//   CONTINUE_SCAN()  an instruction continues the scan at p: '(' ')' '.' when they do not end
//                    the step, and an ignored byte, which is passed over. A NUL there ends the
//                    step, uncounted, with the cursor on it.
//   END_STEP()       the step ends with the cursor at p. A run tests its guard count and
//                    stop_flag and begins the next step at p; a NUL there is the end of the text
//                    being run, and the run ends without counting it.
//
// Built with ZABO_SWITCH_DISPATCH defined, the same exits go through one switch instead of the
// tables, which a debugger steps through more readably; the threaded form lets the processor
// predict each jump from the instruction before it.
#ifdef ZABO_SWITCH_DISPATCH
#define SCAN() goto scan
#define CONTINUE_SCAN()         \
  do {                          \
    if (*p == 0) goto step_end; \
    goto scan;                  \
  } while (0)
#else
#define SCAN() goto* scan_table[static_cast<unsigned char>(*p)]
#define CONTINUE_SCAN() goto* continue_table[static_cast<unsigned char>(*p)]
#endif
#define END_STEP() goto step_end

// Calling out. For a whole run the top of S and the instruction count live in the locals top
// and count, not in the machine. Code outside this function may read the machine or change it
// (push, pop, reset, count), so every call out that can reach it goes through CALL_OUT:
// STORE_FRAME writes the locals back before the call and LOAD_FRAME reads them again after it.
// The scan position goes to the file commands and comes back from them explicitly. Calls that
// cannot reach the machine (the random generator, the tick count) need neither.
#define STORE_FRAME() (m.s_depth = static_cast<int32_t>(top - s), m.instruction_count = count)
#define LOAD_FRAME() (top = s + m.s_depth, count = m.instruction_count)
#define CALL_OUT(...) \
  do {                \
    STORE_FRAME();    \
    __VA_ARGS__;      \
    LOAD_FRAME();     \
  } while (0)

// The texts or the phrase table may have changed: what the scan caches hold is forgotten.
#define FORGET_TEXTS() (++m.scan_cache.generation)

// A capital followed by a small letter starts a name, except right after an unknown name;
// otherwise the capital is an instruction and counts. The exception holds for that one dispatch
// only: a later pass that comes back to the same capital (after the name became known, say)
// finds the rule as the text and the table are now.
#define NAME_OR_INSTRUCTION()                         \
  do {                                                \
    if (is_small(p[1]) && p != no_name_at) goto name; \
    no_name_at = nullptr;                             \
    ++count;                                          \
  } while (0)

// kShortcuts false leaves out the two shortcuts, the scan caches and the literal taken together
// with the '-' or '+' after it: every name is scanned and looked up, every skipped loop walked,
// and every byte dispatched on its own, as the text and the phrase table say at that moment.
// That is the reference the shortcuts are checked against.
//
// A run begins a step at the cursor and moves the scan caches' generation first; the decoded
// runner also has a step finished from inside, as the mode says, and moves nothing.
template <bool kSingleStep, bool kShortcuts = true>
ZABO_KEEP_EXITS_APART RunEnd run_steps(Context& ctx, Position& cursor, int64_t limit,
                                       ScanMode entry = ScanMode::kStepStart, bool new_run = true) {
#ifndef ZABO_SWITCH_DISPATCH
  // One table per exit, all three made from the instruction set's list and differing only in
  // what a NUL means.
  static void* scan_table[256] = {};
  static void* continue_table[256];
  static void* step_table[256];
  if (scan_table[0] == nullptr) [[unlikely]] {
    for (void*& e : scan_table) e = &&op_ignored;
#define ZABO_TABLE_ENTRY(byte, label) scan_table[static_cast<unsigned char>(byte)] = &&op_##label;
    ZABO_INSTRUCTION_BYTES(ZABO_TABLE_ENTRY)
#undef ZABO_TABLE_ENTRY
    std::copy(std::begin(scan_table), std::end(scan_table), continue_table);
    continue_table[0] = &&step_end;
    std::copy(std::begin(scan_table), std::end(scan_table), step_table);
    step_table[0] = &&text_ended;
  }
#endif

  Machine& m = ctx.machine;
  const PhraseTable& phrases = ctx.phrases;
  Value* const s = m.s_stack.data();
  // The top slot of S, or slot 0 (never written, so it reads as 0) when S is empty.
  Value* top = s + (m.s_depth < 0 ? 0 : m.s_depth);
  Value* const s_full = s + kStackCapacity;
  int64_t count = m.instruction_count;
  // The scan position; when a step ends it is where the next step begins.
  Position p = cursor;
  // A capital standing right after an unknown name goes to the dispatch without starting a name.
  Position no_name_at = nullptr;
  RunEnd result = RunEnd::kEndOfText;
  [[maybe_unused]] int64_t fuzz_steps = 0;
  // The scan caches (ScanCache) answer what scanning the text again would answer: which phrase
  // a name resolves to and where a skipped loop closes, both of which depend only on the bytes
  // of the texts and on the phrase table. An entry is used only while the generation it was
  // stamped with is current, and the generation moves whenever either may have changed: at the
  // start of every run, since anything may have happened between two runs (a new line, the
  // definitions typed at the prompt, a test writing the buffer); when '\' writes into the text
  // being run; and after L and P, which load text and definitions. Nothing else the stepper
  // calls out to writes a text or defines a phrase. So every output, count, stale position and
  // rewrite of the running text stays what the byte-by-byte scan gives.
  if (new_run) ++m.scan_cache.generation;

  auto push = [&](Value v) {
    if (top == s_full) [[unlikely]] {
      CALL_OUT(report_overflow(ctx, kSOverflow, kStackCapacity));
      top = s;
      return;
    }
    *++top = v;
  };
  // Enters phrase `index` with `ret` as return position: its body, or null when the call stack
  // is full.
  auto call = [&](int32_t index, Position ret) -> Position {
    if (m.call_depth == kStackCapacity) [[unlikely]] {
      CALL_OUT(report_overflow(ctx, kCallOverflow, m.call_depth));
      return nullptr;
    }
    m.call_stack[m.call_depth++] = ret;
    m.loop_save_stack[m.loop_save_depth++] = m.loop_depth;
    return phrases.phrases[index].body;
  };

  if (entry == ScanMode::kScan) SCAN();
  if (entry == ScanMode::kContinue) CONTINUE_SCAN();
  if (*p == 0) goto out;
  SCAN();

op_end_of_text:  // the end of the text is itself an instruction; the cursor stays on it
  ++count;
  END_STEP();

op_blank:
  ++p;
  SCAN();

op_string:  // one string is skipped; the byte after it is not a place for a new string
  ++p;
  while (*p != '"' && *p != 0) ++p;
  if (*p == '"') ++p;
  if (*p == '"' || is_blank(*p)) goto op_ignored;
  SCAN();

op_phrase_number : {  // &Name: the number of a phrase; not counted
  Position q = p + 1;
  while (is_blank(*q)) ++q;
  int length = 0;
  if (!name_starts_at(q, length)) {
    CALL_OUT(print(ctx, "*** '&' doit etre suivi d'un nom..\n"));
    p = end_of_text(q);
    END_STEP();
  }
  std::string_view name(q, static_cast<std::size_t>(length));
  int32_t index = phrase_find(phrases, name);
  if (index < 0) {
    CALL_OUT(print_format(ctx, "* phrase inconnue : %.*s\n", length, name.data()));
  }
  push(index + 1);
  p = q + length;
  END_STEP();
}

op_literal : {  // a number, saturating at the largest value; there are no signed literals
  ++count;
  Value v = *p++ - '0';
  while (static_cast<unsigned char>(*p - '0') < 10) v = with_digit(v, *p++ - '0');
  if constexpr (kShortcuts) {
    // A literal and the '-' or '+' right after it, at once: the literal's push and the
    // operator's pop cancel out, and the operator ends the step as it would. Only where both
    // would run the usual way: S holds a value for the operator and has room for the push.
    if (*p == '-' && top != s && top != s_full) {
      count += 1;
      *top = wrap_sub(*top, v);
      ++p;
      END_STEP();
    }
    if (*p == '+' && top != s && top != s_full) {
      count += 1;
      *top = wrap_add(*top, v);
      ++p;
      END_STEP();
    }
  }
  push(v);
  SCAN();
}

op_other_capital:  // A B E G J K M U V W Y Z: a name, or an ignored byte
  if (is_small(p[1]) && p != no_name_at) goto name;
  no_name_at = nullptr;
  goto op_ignored;

op_C:  // colour: the top becomes the default colour; an empty S returns to the default
  NAME_OR_INSTRUCTION();
  ++p;
  if (top != s) {
    CALL_OUT(ctx.colours.default_colour = set_colour(ctx, static_cast<int32_t>(*top)));
  } else {
    CALL_OUT(set_colour(ctx, 0));
  }
  END_STEP();

op_D:  // trace on or off
  NAME_OR_INSTRUCTION();
  ++p;
  m.trace_flag = 1 - m.trace_flag;
  END_STEP();

op_F:  // list the phrases
  NAME_OR_INSTRUCTION();
  ++p;
  CALL_OUT(phrase_list(ctx));
  END_STEP();

op_H:  // help
  NAME_OR_INSTRUCTION();
  ++p;
  CALL_OUT(command_help(ctx));
  END_STEP();

op_I:  // read a number at the keyboard
  NAME_OR_INSTRUCTION();
  ++p;
  CALL_OUT(instruction_input(ctx));
  END_STEP();

op_L:  // load a library; its section, if any, runs next in place of the rest of the line
  NAME_OR_INSTRUCTION();
  ++p;
  CALL_OUT(p = load_library(ctx, p));
  FORGET_TEXTS();
  END_STEP();

op_N:  // a line end
  NAME_OR_INSTRUCTION();
  ++p;
  CALL_OUT(print(ctx, "\n"));
  END_STEP();

op_O:  // the instruction count, this O included
  NAME_OR_INSTRUCTION();
  ++p;
  push(count);
  END_STEP();

op_P:  // load a program and run it in place of the rest of the line
  NAME_OR_INSTRUCTION();
  ++p;
  CALL_OUT(p = load_program(ctx, p));
  FORGET_TEXTS();
  END_STEP();

op_Q:  // quit at once
  NAME_OR_INSTRUCTION();
  ++p;
  result = RunEnd::kQuit;
  goto out;

op_R:  // a random number from 1 to 2,000,000,000
  NAME_OR_INSTRUCTION();
  ++p;
  push(random_value_of(ranmar_next(ctx.ranmar)));
  END_STEP();

op_S:  // save the phrases and S
  NAME_OR_INSTRUCTION();
  ++p;
  CALL_OUT(command_save(ctx));
  END_STEP();

op_T:  // milliseconds since the last reset, wrapping at 2^32
  NAME_OR_INSTRUCTION();
  ++p;
  push(static_cast<Value>(static_cast<uint32_t>(ctx.platform.tick_count() - m.timer_start)));
  END_STEP();

op_X:  // drop, like |
  NAME_OR_INSTRUCTION();
  goto drop;
op_drop:  // |
  ++count;
drop:
  ++p;
  if (top != s) --top;
  END_STEP();

op_loop:  // ( : loop while the top of S is above 0
  ++count;
  if (*top > 0) {  // slot 0 is never written, so an empty S reads as 0
    if (m.loop_depth == kStackCapacity) [[unlikely]] {
      CALL_OUT(report_overflow(ctx, kLoopOverflow, m.loop_depth));
      ++p;
      END_STEP();
    }
    m.loop_stack[++m.loop_depth] = p;
    ++p;
    CONTINUE_SCAN();
  } else {
    Position close;
    if constexpr (kShortcuts) {
      close = closing_paren_cached(m.scan_cache, p);
    } else {
      close = closing_paren(p);
    }
    if (!close) [[unlikely]] {
      CALL_OUT(print_format(ctx, "Il manque un '%c'\n", ')'));
      p = end_of_text(p);
      END_STEP();
    }
    p = close + 1;
    CONTINUE_SCAN();
  }

op_loop_end : {  // )
  ++count;
  Value top_value = *top;  // 0 when S is empty: slot 0 is never written
  if (m.loop_depth == 0) {
    ++p;
    CONTINUE_SCAN();
  }
  if (top_value > 0) {
    // The one test of the stop flag inside a step: a loop that never ends its step can still
    // be interrupted.
    if (m.stop_flag.load(std::memory_order_relaxed) == 0 && !(kBudgetEndsLoops && count > limit)) {
      p = m.loop_stack[m.loop_depth] + 1;
      CONTINUE_SCAN();
    }
    ++p;
    END_STEP();
  }
  --m.loop_depth;
  ++p;
  CONTINUE_SCAN();
}

op_return:  // . : return from a phrase
  ++count;
  if (m.call_depth == 0) {
    ++p;
    CONTINUE_SCAN();
  }
  p = m.call_stack[--m.call_depth];
  m.loop_depth = m.loop_save_stack[--m.loop_save_depth];
  END_STEP();

op_call_number : {  // @ : call the phrase whose number is popped
  ++count;
  if (top == s) {
    ++p;
    END_STEP();
  }
  Value n = *top--;
  if (n < 1 || n > phrases.phrase_count) {
    ++p;
    END_STEP();
  }
  ++count;
  Position body = call(static_cast<int32_t>(n - 1), p + 1);
  if (!body) {
    ++p;
    END_STEP();
  }
  p = body;
  SCAN();
}

op_halt:  // $ : end the line
  ++count;
  p = end_of_text(p);
  END_STEP();

op_withdrawn:  // ^
  ++count;
  CALL_OUT(print(ctx, "L'instruction ^ a disparu .. Ecrire la phrase 'Puissance' ..\n"));
  p = end_of_text(p);
  END_STEP();

op_reset:  // the section mark
  ++p;
  m.print_count = 0;
  m.loop_save_depth = 0;
  m.loop_depth = 0;
  m.m_depth = 0;
  top = s;
  m.call_depth = 0;
  count = 0;
  m.timer_start = ctx.platform.tick_count();
  END_STEP();

op_print:  // ! : print the top, which stays
  ++count;
  ++p;
  if (top != s) {
    ++m.print_count;
    CALL_OUT(print_value(ctx, *top));
  }
  END_STEP();

op_swap:  // #
  ++count;
  ++p;
  if (top - s >= 2) {
    Value b = *top;
    *top = top[-1];
    top[-1] = b;
  }
  END_STEP();

op_add:  // +
  ++count;
  ++p;
  if (top - s >= 2) {
    top[-1] = wrap_add(top[-1], *top);
    --top;
  }
  END_STEP();

op_subtract:  // - : the lower value minus the top
  ++count;
  ++p;
  if (top - s >= 2) {
    top[-1] = wrap_sub(top[-1], *top);
    --top;
  }
  END_STEP();

op_multiply : {  // *
  ++count;
  ++p;
  if (top - s < 2) END_STEP();
  Value b = *top, a = top[-1];
  if (b > 2000000000 && a > 2000000000) [[unlikely]] {
    CALL_OUT(print_format(ctx, "* overflow T=%lld N=%lld\n", static_cast<long long>(b),
                          static_cast<long long>(a)));
  }
  top[-1] = wrap_mul(a, b);
  --top;
  END_STEP();
}

op_divide : {  // / : truncated toward zero; by 0 gives 0; the one overflowing quotient wraps
  ++count;
  ++p;
  if (top - s < 2) END_STEP();
  Value b = *top, a = top[-1];
  top[-1] = b == 0 ? 0 : (b == -1 ? wrap_sub(0, a) : a / b);
  --top;
  END_STEP();
}

op_remainder : {  // % : with the sign of the dividend; by 0 gives 0
  ++count;
  ++p;
  if (top - s < 2) END_STEP();
  Value b = *top, a = top[-1];
  top[-1] = (b == 0 || b == -1) ? 0 : a % b;
  --top;
  END_STEP();
}

op_duplicate:  // =
  ++count;
  ++p;
  if (top != s) push(*top);
  END_STEP();

op_to_m : {  // < : the value leaves S before M is tried
  ++count;
  ++p;
  if (top == s) END_STEP();
  Value v = *top--;
  if (m.m_depth == kStackCapacity) [[unlikely]] {
    CALL_OUT(report_overflow(ctx, kMOverflow, m.m_depth));
    m.m_depth = 0;
    END_STEP();
  }
  m.m_stack[m.m_depth++] = v;
  END_STEP();
}

op_from_m:  // >
  ++count;
  ++p;
  if (m.m_depth > 0) push(m.m_stack[--m.m_depth]);
  END_STEP();

op_show:  // ? : both stacks, on a line of their own
  ++count;
  ++p;
  if (m.print_count != 0) CALL_OUT(print(ctx, "\n"));
  CALL_OUT(show_stacks(ctx));
  END_STEP();

op_read_char : {  // : : the byte at a position of the text register, as a char value
  ++count;
  ++p;
  if (top == s || m.text_register == nullptr) END_STEP();
  Value i = *top;
  *top = (i < 1 || i > m.text_length)
             ? 0
             : char_value_of(static_cast<unsigned char>(m.text_register[i - 1]));
  END_STEP();
}

op_write_char : {  // \ : a char value into the text register; both values stay
  ++count;
  ++p;
  if (top - s < 2 || m.text_register == nullptr) END_STEP();
  Value i = *top, c = top[-1];
  if (i >= 1 && i <= m.text_length && is_char_value(c)) {
    m.text_register[i - 1] = static_cast<char>(c & 0xFF);
    FORGET_TEXTS();
  }
  END_STEP();
}

name : {
  Position e;
  int32_t index;
  if constexpr (kShortcuts) {
    const NameCacheEntry* known = &m.scan_cache.names[scan_cache_slot(p)];
    if (known->at != p || known->generation != m.scan_cache.generation) [[unlikely]] {
      known = &learn_name(m.scan_cache, phrases, p);
    }
    e = p + known->length;
    index = known->slot;
  } else {
    uint32_t hash;
    e = scan_name_after_capital(p, hash);
    index = phrase_find_hashed(phrases, std::string_view(p, e - p), hash);
  }
  std::string_view name(p, e - p);
  if (index >= 0) [[likely]] {
    ++count;
    Position body = call(index, e);
    p = body ? body : e;
    if (!body) END_STEP();
    SCAN();
  }
  if (m.trace_flag) {
    CALL_OUT(
        print_format(ctx, "Phrase inconnue : %.*s\n", static_cast<int>(name.size()), name.data()));
  }
  // The byte after an unknown name goes straight to the digit test and the dispatch.
  p = e;
  if (is_blank(*p) || *p == '"' || *p == '&') goto op_ignored;
  // Only a capital can start a name; it clears the mark again as soon as it is dispatched.
  if (is_capital(*p)) no_name_at = p;
  SCAN();
}

op_ignored:  // every byte without an instruction: not counted
  ++p;
  CONTINUE_SCAN();

step_end:
  if constexpr (kSingleStep) {
    goto out;
  } else {
    // Resets clear the count, so under the fuzzer the steps of a run are bounded as well: a
    // phrase that resets and calls itself would otherwise never give the input back.
    if (kBudgetEndsLoops && ++fuzz_steps > limit) {
      result = RunEnd::kStopped;
      goto out;
    }
    if (count > limit) {
      result = RunEnd::kEndlessLoop;
      goto out;
    }
    if (m.stop_flag.load(std::memory_order_relaxed) != 0) {
      result = RunEnd::kStopped;
      goto out;
    }
#ifdef ZABO_SWITCH_DISPATCH
    if (*p == 0) goto text_ended;
    goto scan;
#else
    goto* step_table[static_cast<unsigned char>(*p)];
#endif
  }

#ifdef ZABO_SWITCH_DISPATCH
scan:
  switch (static_cast<unsigned char>(*p)) {
#define ZABO_CASE(byte, label) \
  case byte:                   \
    goto op_##label;
    ZABO_INSTRUCTION_BYTES(ZABO_CASE)
#undef ZABO_CASE
    default:
      goto op_ignored;
  }
#endif

text_ended:  // reached from the step table, which machine_step never uses
  __attribute__((unused));
  result = RunEnd::kEndOfText;

out:
  STORE_FRAME();
  cursor = p;
  return result;
}

#undef NAME_OR_INSTRUCTION
#undef FORGET_TEXTS
#undef CALL_OUT
#undef LOAD_FRAME
#undef STORE_FRAME
#undef END_STEP
#undef CONTINUE_SCAN
#undef SCAN

}  // namespace

void push_value(Context& ctx, Value v) {
  Machine& m = ctx.machine;
  if (m.s_depth == kStackCapacity) {
    report_overflow(ctx, kSOverflow, m.s_depth);
    m.s_depth = 0;
    return;
  }
  m.s_stack[++m.s_depth] = v;
}

StepResult machine_step(Context& ctx, Position& cursor) {
  return run_steps<true>(ctx, cursor, std::numeric_limits<int64_t>::max()) == RunEnd::kQuit
             ? StepResult::kQuit
             : StepResult::kDone;
}

RunEnd machine_run_bytes(Context& ctx, Position& cursor, int64_t limit) {
  return run_steps<false>(ctx, cursor, limit);
}

RunEnd machine_finish_step(Context& ctx, Position& cursor, ScanMode mode, int64_t limit) {
  return run_steps<true>(ctx, cursor, limit, mode, false);
}

RunEnd machine_run_reference(Context& ctx, Position& cursor, int64_t limit) {
  return run_steps<false, false>(ctx, cursor, limit);
}

}  // namespace zabo
