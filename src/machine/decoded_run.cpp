// The decoded runner: machine_run, which runs a text from its decoded form (decoded_form.h)
// instead of reading it byte by byte. Each entry is one jump through a table of the entry kinds
// to its code; a literal is not read again, a known name not looked up again, a run of blanks
// not passed one byte at a time, and a few common sequences ("=2-(", "1-)", "#2-", "1-.",
// "XXX") go in one jump.
//
// It must leave everything as the byte stepper (stepper.cpp) leaves it: every output, every
// count, every stale position, every effect of a text rewritten while it runs. So it keeps the
// stepper's steps: it tests the guard count where every step ends, and its exits are the
// stepper's three (a step ends; the scan goes on; an instruction lets the scan continue), which
// differ only at a NUL. Whatever an entry does not do itself (every instruction that calls
// out, every full stack, an unknown name, a byte with no entry) it hands to the byte stepper,
// which takes the rest of that one step, from the same position and in the same mode; then the
// run goes on here. A sequence holds step ends within it, so it runs only where the guard
// cannot stop the run inside it: with the count at least kDecodedMaxCount below the limit.
// stop_flag is tested where it may have been set (after the byte stepper's steps) and often
// enough for an interrupt (STOP_TEST); an interrupt is then seen a few steps later than the
// byte stepper would see it, as if it had come a moment later.

#include <cstdint>

#include "machine/decoded_form.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "machine/runner_common.h"
#include "machine/stepper.h"
#include "machine/text_scan.h"

namespace zabo {

namespace {

// The exits. Each dispatches the entry of the text at p in one of the stepper's modes:
//   SCAN_ON()           the scan goes on within the step; a NUL is counted and ends it.
//   CONTINUE_ON()       an instruction lets the scan continue; a NUL ends the step uncounted.
//   END_STEP()          the step ends: the fuzzing budget and the guard are tested, then the
//                       next step begins at p, where a NUL ends the run.
// p must stay in the text whose entries `entries` holds; the _ELSEWHERE forms find that text
// again, for positions that come from a stack or a skipped group.
//
// Built with ZABO_SWITCH_DISPATCH defined, the exits go through one switch on the entry's kind
// and the mode instead of the tables, as in the stepper.
#ifdef ZABO_SWITCH_DISPATCH
#define DISPATCH(in_mode) \
  do {                    \
    e = entry_at(p);      \
    mode = (in_mode);     \
    goto dispatch;        \
  } while (0)
#define SCAN_ON() DISPATCH(ScanMode::kScan)
#define CONTINUE_ON() DISPATCH(ScanMode::kContinue)
#define STEP_DISPATCH() DISPATCH(ScanMode::kStepStart)
#define DISPATCH_IN_MODE() goto dispatch
#else
#define DISPATCH(table)   \
  do {                    \
    e = entry_at(p);      \
    goto* table[e->kind]; \
  } while (0)
#define SCAN_ON() DISPATCH(scan_table)
#define CONTINUE_ON() DISPATCH(continue_table)
#define STEP_DISPATCH() DISPATCH(step_table)
#define DISPATCH_IN_MODE() goto* tables[static_cast<int>(mode)][e->kind]
#endif
#define END_STEP() goto step_end
#define END_STEP_ELSEWHERE() goto step_end_elsewhere
#define CONTINUE_ELSEWHERE()          \
  do {                                \
    if (!find_text(p)) [[unlikely]] { \
      mode = ScanMode::kContinue;     \
      goto bytes;                     \
    }                                 \
    CONTINUE_ON();                    \
  } while (0)
// The byte stepper takes the step on from p, which is not a NUL, so its mode does not matter.
#define TAKE_BYTES()        \
  do {                      \
    mode = ScanMode::kScan; \
    goto bytes;             \
  } while (0)

// As in the stepper, the top of S and the count live in locals for the whole run; the byte
// stepper reads and changes the machine, so they go back to it around every step it takes.
#define STORE_FRAME() (m.s_depth = static_cast<int32_t>(top - s), m.instruction_count = count)
#define LOAD_FRAME() (top = s + m.s_depth, count = m.instruction_count)

// A sequence passes this many step ends before its own last one (the budget counts them).
#define INNER_STEPS(n)                            \
  do {                                            \
    if constexpr (kBudgetEndsLoops) steps += (n); \
  } while (0)
// Too close to the guard limit (or the fuzzing budget) for a sequence to run in one go.
#define NEAR_LIMIT() \
  (count > limit - kDecodedMaxCount || (kBudgetEndsLoops && steps > limit - kDecodedMaxCount))

// Where a step ends: the fuzzing budget, then the guard.
#define GUARD_TESTS()                          \
  do {                                         \
    if (kBudgetEndsLoops && ++steps > limit) { \
      result = RunEnd::kStopped;               \
      goto out;                                \
    }                                          \
    if (count > limit) {                       \
      result = RunEnd::kEndlessLoop;           \
      goto out;                                \
    }                                          \
  } while (0)
// Then stop_flag, at the ends of the steps that may have set it (those of the byte stepper)
// and often enough for an interrupt: after a return, and after a loop's ')' that saw the flag
// (it tests the flag itself on every pass, as in the stepper). A run that does neither passes
// no more than a text's length of entries per call it enters, and the call stack is bounded.
#define STOP_TEST()                                         \
  do {                                                      \
    if (m.stop_flag.load(std::memory_order_relaxed) != 0) { \
      result = RunEnd::kStopped;                            \
      goto out;                                             \
    }                                                       \
  } while (0)

}  // namespace

ZABO_KEEP_EXITS_APART RunEnd machine_run(Context& ctx, Position& cursor, int64_t limit) {
#ifndef ZABO_SWITCH_DISPATCH
  // One table per mode, made from the list of kinds and differing only at the end of a text.
  static void* step_table[kDecodedKindCount];
  static void* scan_table[kDecodedKindCount];
  static void* continue_table[kDecodedKindCount];
  if (step_table[0] == nullptr) [[unlikely]] {
#define ZABO_KIND_LABEL(name)                \
  step_table[kDecoded_##name] = &&op_##name; \
  scan_table[kDecoded_##name] = &&op_##name; \
  continue_table[kDecoded_##name] = &&op_##name;
    ZABO_DECODED_KINDS(ZABO_KIND_LABEL)
#undef ZABO_KIND_LABEL
    scan_table[kDecoded_end] = &&end_scanned;
    continue_table[kDecoded_end] = &&step_end;
    step_table[kDecoded_undecoded] = &&decode_at_step_start;
    scan_table[kDecoded_undecoded] = &&decode_in_scan;
    continue_table[kDecoded_undecoded] = &&decode_in_continue;
  }
  void** const tables[] = {step_table, scan_table, continue_table};  // by ScanMode
#endif

  Machine& m = ctx.machine;
  const PhraseTable& phrases = ctx.phrases;
  Value* const s = m.s_stack.data();
  // The top slot of S, or slot 0 (never written, so it reads as 0) when S is empty.
  Value* top = s + (m.s_depth < 0 ? 0 : m.s_depth);
  Value* const s_full = s + kStackCapacity;
  int64_t count = m.instruction_count;
  // Any negative limit stops the run after its first step; -1 leaves room for the margin.
  if (limit < 0) limit = -1;
  [[maybe_unused]] int64_t steps = 0;
  Position p = cursor;
  Position paren = nullptr;  // the '(' a loop entry tests
  DecodedEntry* e = nullptr;
  ScanMode mode = ScanMode::kScan;
  RunEnd result = RunEnd::kEndOfText;

  // An interrupt before the run (Ctrl-C at the prompt) stops it after its first step, which
  // the byte stepper tests for at once.
  if (m.stop_flag.load(std::memory_order_relaxed) != 0)
    return machine_run_bytes(ctx, cursor, limit);

  // Anything may have happened since the last run: a new line, definitions typed, a test
  // writing the buffer. The scan caches and the decoded form start again.
  ++m.scan_cache.generation;
  decoded_forget_all(m.decoded);

  // The entry of position q is at entries + q * 16 for the text q is in: one multiply-add from
  // a position to its entry, and a straight run through a text just adds lengths to p.
  const uintptr_t program_text = reinterpret_cast<uintptr_t>(m.program_buffer.data());
  const uintptr_t phrase_text = reinterpret_cast<uintptr_t>(phrases.phrases.data());
  const uintptr_t program_entries =
      reinterpret_cast<uintptr_t>(m.decoded.program.data()) - program_text * sizeof(DecodedEntry);
  const uintptr_t body_entries =
      reinterpret_cast<uintptr_t>(m.decoded.bodies.data()) - phrase_text * sizeof(DecodedEntry);
  uintptr_t entries = program_entries;
  auto entry_at = [&](Position q) {
    return reinterpret_cast<DecodedEntry*>(entries +
                                           reinterpret_cast<uintptr_t>(q) * sizeof(DecodedEntry));
  };
  // False for a position in no decoded text (beyond the span of the program buffer, or a text
  // of a test's own): the byte stepper runs there.
  auto find_text = [&](Position q) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(q);
    if (at - program_text < kDecodedProgramSpan) {
      entries = program_entries;
      return true;
    }
    if (at - phrase_text < kPhraseTextsSize) {
      entries = body_entries;
      return true;
    }
    return false;
  };

  // '\' with index i and char value c: the byte of the text register, when both are right.
  auto write_text = [&](Value i, Value c) {
    if (m.text_register != nullptr && i >= 1 && i <= m.text_length && is_char_value(c)) {
      char* at = m.text_register + (i - 1);
      *at = static_cast<char>(c & 0xFF);
      ++m.scan_cache.generation;
      decoded_forget_around(m.decoded, m.program_buffer.data(), at);
    }
  };

  if (*p == 0) goto out;
  if (!find_text(p)) TAKE_BYTES();
  SCAN_ON();

op_undecoded:  // never reached: each table sends it to the decoder in its own mode
op_bytes:
  TAKE_BYTES();

op_end:  // at the start of a step: the end of the text being run
  goto text_ended;
end_scanned:  // the end of the text is itself an instruction; the cursor stays on it
  ++count;
  END_STEP();

op_blanks:
  p += e->length;
  SCAN_ON();

op_literal:
  if (top == s_full) [[unlikely]]
    TAKE_BYTES();
  ++count;
  *++top = e->operand;
  p += e->length;
  SCAN_ON();

op_literal_add:
  if (top == s || top == s_full) [[unlikely]]
    TAKE_BYTES();
  count += 2;
  *top = wrap_add(*top, e->operand);
  p += e->length;
  END_STEP();

op_literal_subtract:
  if (top == s || top == s_full) [[unlikely]]
    TAKE_BYTES();
  count += 2;
  *top = wrap_sub(*top, e->operand);
  p += e->length;
  END_STEP();

op_literal_subtract_loop_end:
  if (top == s || top == s_full || NEAR_LIMIT()) [[unlikely]]
    TAKE_BYTES();
  count += 2;
  *top = wrap_sub(*top, e->operand);
  INNER_STEPS(1);
  goto loop_end;

op_literal_add_loop_end:
  if (top == s || top == s_full || NEAR_LIMIT()) [[unlikely]]
    TAKE_BYTES();
  count += 2;
  *top = wrap_add(*top, e->operand);
  INNER_STEPS(1);
  goto loop_end;

op_literal_subtract_return:
  if (top == s || top == s_full || NEAR_LIMIT()) [[unlikely]]
    TAKE_BYTES();
  count += 2;
  *top = wrap_sub(*top, e->operand);
  INNER_STEPS(1);
  goto return_;

op_call:  // the call returns to the byte right after the name
  if (m.call_depth == kStackCapacity) [[unlikely]]
    TAKE_BYTES();
  ++count;
  m.call_stack[m.call_depth++] = p + e->length;
  m.loop_save_stack[m.loop_save_depth++] = m.loop_depth;
  p = phrases.phrases[e->operand].body;
  entries = body_entries;
  SCAN_ON();

op_swap:
  ++count;
  if (top - s >= 2) {
    Value b = *top;
    *top = top[-1];
    top[-1] = b;
  }
  p += e->length;
  END_STEP();

op_swap_literal_subtract : {
  if (top - s < 2 || top == s_full || NEAR_LIMIT()) [[unlikely]]
    TAKE_BYTES();
  count += 3;
  Value b = *top;
  *top = wrap_sub(top[-1], e->operand);
  top[-1] = b;
  INNER_STEPS(1);
  p += e->length;
  END_STEP();
}

op_add:
  ++count;
  if (top - s >= 2) {
    top[-1] = wrap_add(top[-1], *top);
    --top;
  }
  p += e->length;
  END_STEP();

op_subtract:
  ++count;
  if (top - s >= 2) {
    top[-1] = wrap_sub(top[-1], *top);
    --top;
  }
  p += e->length;
  END_STEP();

op_multiply:  // the overflow message is the stepper's
  if (top - s >= 2 && *top > 2000000000 && top[-1] > 2000000000) [[unlikely]]
    TAKE_BYTES();
  ++count;
  if (top - s >= 2) {
    top[-1] = wrap_mul(top[-1], *top);
    --top;
  }
  p += e->length;
  END_STEP();

op_divide:
  ++count;
  if (top - s >= 2) {
    Value b = *top, a = top[-1];
    top[-1] = b == 0 ? 0 : (b == -1 ? wrap_sub(0, a) : a / b);
    --top;
  }
  p += e->length;
  END_STEP();

op_remainder:
  ++count;
  if (top - s >= 2) {
    Value b = *top, a = top[-1];
    top[-1] = (b == 0 || b == -1) ? 0 : a % b;
    --top;
  }
  p += e->length;
  END_STEP();

op_duplicate:
  if (top == s_full) [[unlikely]]
    TAKE_BYTES();
  ++count;
  if (top != s) {
    top[1] = *top;
    ++top;
  }
  p += e->length;
  END_STEP();

op_duplicate_literal_subtract:
  if (top == s || top + 1 >= s_full || NEAR_LIMIT()) [[unlikely]]
    TAKE_BYTES();
  count += 3;
  top[1] = wrap_sub(*top, e->operand);
  ++top;
  INNER_STEPS(1);
  p += e->length;
  END_STEP();

op_duplicate_literal_subtract_loop:
  if (top == s || top + 1 >= s_full || NEAR_LIMIT()) [[unlikely]]
    TAKE_BYTES();
  count += 3;
  top[1] = wrap_sub(*top, e->operand);
  ++top;
  INNER_STEPS(2);
  paren = p + e->inner;
  goto loop;

op_drop:  // one or more
  if (e->operand > 1 && NEAR_LIMIT()) [[unlikely]]
    TAKE_BYTES();
  count += e->operand;
  INNER_STEPS(e->operand - 1);
  top = top - s > e->operand ? top - e->operand : s;
  p += e->length;
  END_STEP();

op_to_m:
  if (top != s && m.m_depth == kStackCapacity) [[unlikely]]
    TAKE_BYTES();
  ++count;
  if (top != s) m.m_stack[m.m_depth++] = *top--;
  p += e->length;
  END_STEP();

op_from_m:
  if (m.m_depth > 0 && top == s_full) [[unlikely]]
    TAKE_BYTES();
  ++count;
  if (m.m_depth > 0) *++top = m.m_stack[--m.m_depth];
  p += e->length;
  END_STEP();

op_read_char:
  ++count;
  if (top != s && m.text_register != nullptr) {
    Value i = *top;
    *top = (i < 1 || i > m.text_length)
               ? 0
               : char_value_of(static_cast<unsigned char>(m.text_register[i - 1]));
  }
  p += e->length;
  END_STEP();

op_write_char:  // the write forgets the entries that read the byte, maybe this one: move on first
  ++count;
  p += e->length;
  if (top - s >= 2) write_text(*top, top[-1]);
  END_STEP();

op_literal_read_char : {
  if (top == s_full) [[unlikely]]
    TAKE_BYTES();
  count += 2;
  Value i = e->operand;
  if (m.text_register != nullptr) {
    i = (i < 1 || i > m.text_length)
            ? 0
            : char_value_of(static_cast<unsigned char>(m.text_register[i - 1]));
  }
  *++top = i;
  p += e->length;
  END_STEP();
}

op_literal_write_char:
  if (top == s || top == s_full) [[unlikely]]
    TAKE_BYTES();
  count += 2;
  p += e->length;
  *++top = e->operand;
  write_text(*top, top[-1]);
  END_STEP();

op_loop:
  paren = p + e->inner;
loop:              // the '(' at paren; p is where its entry starts
  if (*top > 0) {  // slot 0 is never written, so an empty S reads as 0
    if (m.loop_depth == kStackCapacity) [[unlikely]] {
      p = paren;
      TAKE_BYTES();
    }
    ++count;
    m.loop_stack[++m.loop_depth] = paren;
    p += e->length;
    CONTINUE_ON();
  } else {
    Position close = closing_paren_cached(m.scan_cache, paren);
    if (!close) [[unlikely]] {
      p = paren;
      TAKE_BYTES();
    }
    ++count;
    p = close + 1;
    CONTINUE_ELSEWHERE();
  }

op_loop_end:
loop_end:  // the ')' of the entry at p
  ++count;
  if (m.loop_depth == 0) {
    p += e->length;
    CONTINUE_ON();
  }
  if (*top > 0) {
    // As in the stepper, a loop that never ends its step can still be interrupted.
    if (m.stop_flag.load(std::memory_order_relaxed) == 0 && !(kBudgetEndsLoops && count > limit)) {
      p = m.loop_stack[m.loop_depth] + 1;
      CONTINUE_ELSEWHERE();
    }
    p += e->length;
    goto step_end_tested;
  }
  --m.loop_depth;
  p += e->length;
  CONTINUE_ON();

op_return:
return_:  // the '.' of the entry at p
  ++count;
  if (m.call_depth == 0) {
    p += e->length;
    CONTINUE_ON();
  }
  p = m.call_stack[--m.call_depth];
  m.loop_depth = m.loop_save_stack[--m.loop_save_depth];
  END_STEP_ELSEWHERE();

decode_at_step_start:
  mode = ScanMode::kStepStart;
  goto decode;
decode_in_scan:
  mode = ScanMode::kScan;
  goto decode;
decode_in_continue:
  mode = ScanMode::kContinue;
decode : {  // an entry not decoded since the texts were last forgotten
  const bool decodable = entries == body_entries ||
                         reinterpret_cast<uintptr_t>(p) - program_text < kDecodedProgramSpan;
  decode_into(m.decoded, *e, phrases, p, decodable);
  DISPATCH_IN_MODE();
}

bytes : {  // the byte stepper takes the rest of the step from p, in mode
  STORE_FRAME();
  const uint64_t texts_before = m.scan_cache.generation;
  // Through a copy, so that p's own address is never taken.
  Position at = p;
  const RunEnd end = machine_finish_step(ctx, at, mode, limit);
  p = at;
  LOAD_FRAME();
  if (end == RunEnd::kQuit) {
    result = RunEnd::kQuit;
    goto out;
  }
  // It loaded a library or a program, or wrote into the text: anything may have changed.
  if (m.scan_cache.generation != texts_before) decoded_forget_all(m.decoded);
  goto step_end_elsewhere;
}

step_end_elsewhere:
  if (!find_text(p)) [[unlikely]] {
    GUARD_TESTS();
    STOP_TEST();
    if (*p == 0) goto text_ended;
    mode = ScanMode::kStepStart;
    goto bytes;
  }
step_end_tested:
  GUARD_TESTS();
  STOP_TEST();
  STEP_DISPATCH();

step_end:
  GUARD_TESTS();
  STEP_DISPATCH();

#ifdef ZABO_SWITCH_DISPATCH
dispatch:  // the entry e at p, in mode; the modes differ where the tables do
  if (e->kind == kDecoded_undecoded) {
    if (mode == ScanMode::kStepStart) goto decode_at_step_start;
    if (mode == ScanMode::kScan) goto decode_in_scan;
    goto decode_in_continue;
  }
  if (e->kind == kDecoded_end) {
    if (mode == ScanMode::kScan) goto end_scanned;
    if (mode == ScanMode::kContinue) goto step_end;
  }
  switch (e->kind) {
#define ZABO_KIND_CASE(name) \
  case kDecoded_##name:      \
    goto op_##name;
    ZABO_DECODED_KINDS(ZABO_KIND_CASE)
#undef ZABO_KIND_CASE
  }
  __builtin_unreachable();
#endif

text_ended:
  result = RunEnd::kEndOfText;

out:
  STORE_FRAME();
  cursor = p;
  return result;
}

#undef STOP_TEST
#undef GUARD_TESTS
#undef NEAR_LIMIT
#undef INNER_STEPS
#undef LOAD_FRAME
#undef STORE_FRAME
#undef TAKE_BYTES
#undef CONTINUE_ELSEWHERE
#undef END_STEP_ELSEWHERE
#undef END_STEP
#undef CONTINUE_ON
#undef SCAN_ON
#undef DISPATCH_IN_MODE
#undef STEP_DISPATCH
#undef DISPATCH

}  // namespace zabo
