// The decoded runner: machine_run, which runs a text from its decoded form (decoded_form.h)
// instead of reading it byte by byte. Each entry is one jump through a table of the entry kinds
// to its code; a literal is not read again, a known name not looked up again, a run of blanks
// not passed one byte at a time, and the sequences of decoded_form.h go in one jump. The code
// of the instructions it takes is generated from their list (instruction_set.h) and their
// bodies (instruction_bodies.h), which the byte stepper shares; the rules it keeps are set out
// in doc/internals.md.
//
// It must leave everything as the byte stepper (stepper.cpp) leaves it, so it keeps the
// stepper's steps and its three exits, and hands every step it does not take itself to the
// byte stepper. Where it tests the guard and stop_flag, the rule for a hand-off and what
// forgets its entries: doc/internals.md.

#include <cstdint>

#include "machine/decoded_form.h"
#include "machine/instruction_bodies.h"
#include "machine/instruction_set.h"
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
#define STORE_FRAME() ZABO_STORE_FRAME()
#define LOAD_FRAME() ZABO_LOAD_FRAME()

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

  ZABO_RUNNER_FRAME(ctx);
  // Any negative limit stops the run after its first step; -1 leaves room for the margin.
  if (limit < 0) limit = -1;
  [[maybe_unused]] int64_t steps = 0;
  Position p = cursor;
  Position paren = nullptr;  // the '(' a loop entry tests
  DecodedEntry* e = nullptr;
  ScanMode mode = ScanMode::kScan;
  RunEnd result = RunEnd::kEndOfText;
  // Frames of the call stack from this depth up were pushed by this runner since the byte
  // stepper last took a step, which may have changed any frame it left on the stack: a return
  // to one of them knows its text from m.return_entries.
  int32_t known_calls = m.call_depth;

  // An interrupt before the run (Ctrl-C at the prompt) stops it after its first step, which
  // the byte stepper tests for at once.
  if (m.stop_flag.load(std::memory_order_relaxed) != 0)
    return machine_run_bytes(ctx, cursor, limit);

  // Anything may have happened since the last run: a new line, definitions typed, a test
  // writing the buffer. The scan caches and the decoded form start again.
  ++m.scan_cache.generation;
  decoded_forget_all(m.decoded);

  // The entry of position q is at entries + q * 8 for the text q is in: one scaled index from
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

  // A byte written into a text: the scan caches and the entries that read it are forgotten.
  auto forget_written = [&](const char* at) {
    ++m.scan_cache.generation;
    decoded_forget_around(m.decoded, m.program_buffer.data(), at);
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
  count += counts_of(kOp_end_of_text);
  END_STEP();

op_blanks:
  p += e->length;
  SCAN_ON();

op_literal:
  if (Effect<kOp_literal>::hands_off(top, s_full, m)) [[unlikely]]
    TAKE_BYTES();
  count += counts_of(kOp_literal);
  Effect<kOp_literal>::apply_to_literal(top, m, e->operand);
  p += e->length;
  SCAN_ON();

op_literal_wide:  // its value kept aside when it was decoded
  if (Effect<kOp_literal>::hands_off(top, s_full, m)) [[unlikely]]
    TAKE_BYTES();
  count += counts_of(kOp_literal);
  Effect<kOp_literal>::apply_to_literal(top, m, m.decoded.wide[e->operand]);
  p += e->length;
  SCAN_ON();

op_call:  // the call returns to the byte right after the name
  // The saved loop depths' depth is the call depth: one load and one store of a depth, not two.
  if (const int32_t frame = m.call_depth; frame == kStackCapacity) [[unlikely]] {
    TAKE_BYTES();
  } else {
    count += kNameCallCounts;
    m.return_entries[frame] = entries;
    push_call_at(m, frame, p + e->length);
    m.call_depth = m.loop_save_depth = frame + 1;
  }
  p = reinterpret_cast<Position>(phrase_text + static_cast<uintptr_t>(e->operand));
  entries = body_entries;
  SCAN_ON();

op_drop:  // one or more
  if (e->operand > 1 && NEAR_LIMIT()) [[unlikely]]
    TAKE_BYTES();
  count += e->operand * counts_of(kOp_drop);
  INNER_STEPS(e->operand - 1);
  Effect<kOp_drop>::apply_run(top, s, e->operand);
  p += e->length;
  END_STEP();

  // # + - * / % = < > : \ : the effects of the list. The byte stepper takes the step where one
  // would reach outside the machine; the entry is passed before a write, which may forget it.
#define ZABO_DECODED_LABEL(A, name, bytes, counts, facts, form) ZABO_DECODED_LABEL_##form(name)
#define ZABO_DECODED_LABEL_own(name)
#define ZABO_DECODED_LABEL_run(name)
#define ZABO_DECODED_LABEL_flow(name)
#define ZABO_DECODED_LABEL_effect(name)                                          \
  op_##name : {                                                                  \
    using E = Effect<kOp_##name>;                                                \
    const bool acts = E::acts(top, s, m);                                        \
    if (acts && E::hands_off(top, s_full, m)) [[unlikely]]                       \
      TAKE_BYTES();                                                              \
    count += counts_of(kOp_##name);                                              \
    p += e->length;                                                              \
    if (acts) {                                                                  \
      if (const char* at = apply_effect<kOp_##name>(top, m)) forget_written(at); \
    }                                                                            \
    END_STEP();                                                                  \
  }
  ZABO_INSTRUCTIONS(ZABO_DECODED_LABEL, )
#undef ZABO_DECODED_LABEL_effect
#undef ZABO_DECODED_LABEL_flow
#undef ZABO_DECODED_LABEL_run
#undef ZABO_DECODED_LABEL_own
#undef ZABO_DECODED_LABEL

  // The sequences, made from their parts. One that holds step ends runs only where the guard
  // cannot stop the run inside it; one that ends in ( ) or . goes on with that one's code.
  // Having tested that, with all it counts within the margin, it cannot reach the guard at
  // its own last step end either, which therefore tests nothing (WITHIN_LIMIT).
#define ZABO_SEQUENCE_LABEL(A, kind, ...)                                        \
  op_##kind : {                                                                  \
    using Seq = Sequence<__VA_ARGS__>;                                           \
    static_assert(Seq::kInnerSteps + 1 <= kDecodedMaxCount,                      \
                  "the budget's steps of a sequence exceed the guard's margin"); \
    if (!Seq::fits(top, s, s_full, m) ||                                         \
        (Seq::kHandsOffByValue && Seq::hands_off(top, m, e->operand)) ||         \
        (Seq::kInnerSteps > 0 && NEAR_LIMIT())) [[unlikely]]                     \
      TAKE_BYTES();                                                              \
    count += Seq::kCountsBeforeTail;                                             \
    INNER_STEPS(Seq::kInnerSteps);                                               \
    if constexpr (Seq::kTail == kOp_loop_end) {                                  \
      Seq::apply(top, m, e->operand);                                            \
      if constexpr (Seq::kCountsOnExit > 0) goto loop_end_drop;                  \
      goto loop_end;                                                             \
    } else if constexpr (Seq::kTail == kOp_return) {                             \
      Seq::apply(top, m, e->operand);                                            \
      if constexpr (Seq::kInnerSteps > 0) goto return_within_limit;              \
      goto return_;                                                              \
    } else if constexpr (Seq::kTail == kOp_loop) {                               \
      Seq::apply(top, m, e->operand);                                            \
      paren = p + e->inner;                                                      \
      goto loop;                                                                 \
    } else {                                                                     \
      p += e->length;                                                            \
      if (const char* at = Seq::apply(top, m, e->operand)) forget_written(at);   \
      if constexpr (Seq::kInnerSteps > 0) goto step_end_within_limit;            \
      END_STEP();                                                                \
    }                                                                            \
  }
  ZABO_DECODED_SEQUENCES(ZABO_SEQUENCE_LABEL, )
#undef ZABO_SEQUENCE_LABEL

  // A call whose phrase body is a lone return, or one sequence that ends in it, taken whole:
  // the frame it would push is popped before anything could see it, so none is pushed, and
  // the run goes on after the name. Where the call or the body would not run as written here
  // (a full call stack, S or M without what the body needs, a product's warning, too close to
  // the guard), the byte stepper takes the step from the name, before anything has run. No
  // stop_flag test: the entry enters no loop and no other call.
op_call_return:
  if (m.call_depth == kStackCapacity) [[unlikely]]
    TAKE_BYTES();
  count += kNameCallCounts + counts_of(kOp_return);
  p += e->length;
  END_STEP();

#define ZABO_CALL_SEQUENCE_LABEL(A, kind, ...)                               \
  op_call_##kind : {                                                         \
    using Seq = Sequence<__VA_ARGS__>;                                       \
    static_assert(Seq::kTail == kOp_return && !Seq::kWritesText);            \
    static_assert(kNameCallCounts + Seq::kCounts <= kDecodedMaxCount,        \
                  "a call and its body count more than the guard's margin"); \
    if (m.call_depth == kStackCapacity || !Seq::fits(top, s, s_full, m) ||   \
        (Seq::kHandsOffByValue && Seq::hands_off(top, m, e->operand)) ||     \
        (Seq::kInnerSteps > 0 && NEAR_LIMIT())) [[unlikely]]                 \
      TAKE_BYTES();                                                          \
    count += kNameCallCounts + Seq::kCounts;                                 \
    INNER_STEPS(Seq::kInnerSteps);                                           \
    Seq::apply(top, m, e->operand);                                          \
    p += e->length;                                                          \
    if constexpr (Seq::kInnerSteps > 0) goto step_end_within_limit;          \
    END_STEP();                                                              \
  }
  ZABO_DECODED_RETURN_SEQUENCES(ZABO_CALL_SEQUENCE_LABEL, )
#undef ZABO_CALL_SEQUENCE_LABEL

  // ( ) . : their bodies, with this runner's exits. A step that cannot go on here (a full loop
  // stack, a '(' without its ')') is taken by the byte stepper from the '('.
// clang-format off
#define PASS_ON() do { p += e->length; CONTINUE_ON(); } while (0)
#define REPEAT_AT(q) do { p = (q); CONTINUE_ELSEWHERE(); } while (0)
#define STEP_ENDS_AFTER() do { p += e->length; goto step_end_tested; } while (0)
#define RETURN_TO(q) do { p = (q); RETURN_INTO_TEXT(step_end_tested); } while (0)
#define LOOP_STACK_FULL() do { p = paren; TAKE_BYTES(); } while (0)
#define NO_CLOSING_PAREN() LOOP_STACK_FULL()
#define ENTER_LOOP() PASS_ON()
#define SKIP_TO(q) REPEAT_AT(q)
#define CLOSING_PAREN(q) (e->close != 0 ? p + e->close : closing_paren_cached(m.scan_cache, q))
#define CALL_DEPTH() m.call_depth
#define POP_CALL() (m.loop_save_depth = --m.call_depth)
  // clang-format on

// The frame just popped is at m.call_depth: a return to a call this runner made lands in the
// caller's text, which the call noted, and goes on at the step end given; any other searches
// for it.
#define RETURN_INTO_TEXT(step_end)              \
  do {                                          \
    if (m.call_depth >= known_calls) {          \
      entries = m.return_entries[m.call_depth]; \
      goto step_end;                            \
    }                                           \
    known_calls = m.call_depth;                 \
    END_STEP_ELSEWHERE();                       \
  } while (0)

op_loop:
  paren = p + e->inner;
loop:  // the '(' at paren; p is where its entry starts
  ZABO_BODY_LOOP(paren)

op_loop_end:
loop_end:  // the ')' of the entry at p
  ZABO_BODY_LOOP_END()

  // The same, with the drop after the ')' where the scan goes on past it; interrupted, the
  // step ends right after the ')'.
#undef PASS_ON
#undef STEP_ENDS_AFTER
  // clang-format off
#define PASS_ON()                                                           \
  do {                                                                      \
    p += e->length;                                                         \
    count += counts_of(kOp_drop);                                           \
    if (Effect<kOp_drop>::acts(top, s, m)) apply_effect<kOp_drop>(top, m);  \
    END_STEP();                                                             \
  } while (0)
#define STEP_ENDS_AFTER() do { p += e->inner + 1; goto step_end_tested; } while (0)
  // clang-format on
loop_end_drop:  // the ')' at p + e->inner
  ZABO_BODY_LOOP_END()
#undef STEP_ENDS_AFTER
#undef PASS_ON
  // clang-format off
#define PASS_ON() do { p += e->length; CONTINUE_ON(); } while (0)
#define STEP_ENDS_AFTER() do { p += e->length; goto step_end_tested; } while (0)
  // clang-format on

op_return:
return_:  // the '.' of the entry at p
  ZABO_BODY_RETURN()

  // The same, ending a sequence that tested NEAR_LIMIT: a return into a known text cannot
  // reach the guard.
#undef RETURN_TO
#define RETURN_TO(q)                                \
  do {                                              \
    p = (q);                                        \
    RETURN_INTO_TEXT(step_end_within_limit_tested); \
  } while (0)
return_within_limit:
  ZABO_BODY_RETURN()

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
  // It may have changed any frame of the call stack.
  known_calls = m.call_depth;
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

  // The last step end of a sequence that tested NEAR_LIMIT at its start: the count is at most
  // the limit here, since the margin holds all a sequence counts, and the budget's steps too.
step_end_within_limit_tested:
  if constexpr (kBudgetEndsLoops) ++steps;
  STOP_TEST();
  STEP_DISPATCH();
step_end_within_limit:
  if constexpr (kBudgetEndsLoops) ++steps;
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
