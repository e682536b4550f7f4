// The stepper runs a text in place, one byte at a time: every byte is one jump through a table
// of the instruction set to the code of that byte. The read-run loop's own loop of steps is fused
// into the same function (machine_run_bytes), so that the top of S, the instruction count and the
// scan position stay in registers for a whole line; machine_step is the same code stopping after
// one step. Two shortcuts save work that the byte-by-byte reading would repeat without changing any
// effect of it: the scan caches (names and skipped loops, where the run starts) and a literal
// taken together with the '-' or '+' right after it (op_literal). machine_run_reference is the
// same stepper without them. The decoded runner (decoded_run.cpp) goes faster still and hands
// every step it does not take itself to this stepper. The instructions are listed in
// instruction_set.h; the effects both runners share are in instruction_bodies.h; the rules the
// runners keep are in doc/internals.md.

#include "machine/stepper.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "io/colour.h"
#include "io/print.h"
#include "machine/char_class.h"
#include "machine/instruction_bodies.h"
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
#define STORE_FRAME() ZABO_STORE_FRAME()
#define LOAD_FRAME() ZABO_LOAD_FRAME()
#define CALL_OUT(...) \
  do {                \
    STORE_FRAME();    \
    __VA_ARGS__;      \
    LOAD_FRAME();     \
  } while (0)

// The texts or the phrase table may have changed: what the scan caches hold is forgotten.
#define FORGET_TEXTS() (++m.scan_cache.generation)
// The call out of instruction `name`, which forgets the texts when the list says it writes them.
#define CALL_OUT_OF(name, ...)                                       \
  do {                                                               \
    CALL_OUT(__VA_ARGS__);                                           \
    if constexpr (has_fact(kOp_##name, kWritesText)) FORGET_TEXTS(); \
  } while (0)
#define COUNT(name) (count += counts_of(kOp_##name))

// An effect of the list (instruction_bodies.h): where it would reach outside the machine (a full
// stack, the product's warning), its call out runs with the frame stored; a write forgets.
#define EFFECT(name)                                                   \
  do {                                                                 \
    using E = Effect<kOp_##name>;                                      \
    if (E::acts(top, s, m)) {                                          \
      if (E::hands_off(top, s_full, m)) [[unlikely]] {                 \
        CALL_OUT(E::call_out(ctx));                                    \
        if constexpr (!E::kAppliesAfterCallOut) END_STEP();            \
      }                                                                \
      if (apply_effect<kOp_##name>(top, m) != nullptr) FORGET_TEXTS(); \
    }                                                                  \
  } while (0)

// The labels of the effect and run forms, made from the list: each counts, passes its byte and
// ends the step.
#define ZABO_STEPPER_LABEL(A, name, bytes, counts, facts, form) ZABO_STEPPER_LABEL_##form(name)
#define ZABO_STEPPER_LABEL_own(name)
#define ZABO_STEPPER_LABEL_flow(name)
#define ZABO_STEPPER_LABEL_run(name) ZABO_STEPPER_LABEL_effect(name)
#define ZABO_STEPPER_LABEL_effect(name) \
  op_##name : COUNT(name);              \
  ++p;                                  \
  EFFECT(name);                         \
  END_STEP();

// A capital followed by a small letter starts a name, except right after an unknown name;
// otherwise the capital is an instruction and counts. The exception holds for that one dispatch
// only: a later pass that comes back to the same capital (after the name became known, say)
// finds the rule as the text and the table are now.
#define NAME_OR_INSTRUCTION(op)                       \
  do {                                                \
    if (is_small(p[1]) && p != no_name_at) goto name; \
    no_name_at = nullptr;                             \
    COUNT(op);                                        \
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
#define ZABO_TABLE_ENTRY(A, name, byte_text, counts, facts, form) \
  for (char c : kInstructionInfo[kOp_##name].bytes) {             \
    scan_table[static_cast<unsigned char>(c)] = &&op_##name;      \
  }
    ZABO_INSTRUCTIONS(ZABO_TABLE_ENTRY, )
#undef ZABO_TABLE_ENTRY
    std::copy(std::begin(scan_table), std::end(scan_table), continue_table);
    continue_table[0] = &&step_end;
    std::copy(std::begin(scan_table), std::end(scan_table), step_table);
    step_table[0] = &&text_ended;
  }
#endif

  ZABO_RUNNER_FRAME(ctx);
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
    push_call(m, ret);
    return phrases.phrases[index].body;
  };
  // The ')' of the '(' at q, as the shortcuts allow.
  auto closing = [&](Position q) {
    if constexpr (kShortcuts) {
      return closing_paren_cached(m.scan_cache, q);
    } else {
      return closing_paren(q);
    }
  };

  if (entry == ScanMode::kScan) SCAN();
  if (entry == ScanMode::kContinue) CONTINUE_SCAN();
  if (*p == 0) goto out;
  SCAN();

op_end_of_text:  // the end of the text is itself an instruction; the cursor stays on it
  COUNT(end_of_text);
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
    CALL_OUT_OF(phrase_number, print(ctx, "*** '&' doit etre suivi d'un nom..\n"));
    p = end_of_text(q);
    END_STEP();
  }
  std::string_view name(q, static_cast<std::size_t>(length));
  int32_t index = phrase_find(phrases, name);
  if (index < 0) {
    CALL_OUT_OF(phrase_number,
                print_format(ctx, "* phrase inconnue : %.*s\n", length, name.data()));
  }
  push(index + 1);
  p = q + length;
  END_STEP();
}

op_literal : {  // a number, saturating at the largest value; there are no signed literals
  COUNT(literal);
  Value v = *p++ - '0';
  while (static_cast<unsigned char>(*p - '0') < 10) v = with_digit(v, *p++ - '0');
  if constexpr (kShortcuts) {
    // A literal and the '-' or '+' right after it, at once, as the decoded form's sequences of
    // one literal-operator part: the operator ends the step as it would. Only where both would
    // run the usual way: S holds a value for the operator and has room for the push.
#define LITERAL_THEN(op)                              \
  do {                                                \
    using Seq = Sequence<LiteralThen<op>>;            \
    constexpr char kByte = byte_of(op);               \
    if (*p == kByte && Seq::fits(top, s, s_full)) {   \
      count += Seq::kCounts - counts_of(kOp_literal); \
      Seq::apply(top, m, v);                          \
      ++p;                                            \
      END_STEP();                                     \
    }                                                 \
  } while (0)
    LITERAL_THEN(kOp_subtract);
    LITERAL_THEN(kOp_add);
#undef LITERAL_THEN
  }
  push(v);
  SCAN();
}

op_other_capital:  // A B E G J K M U V W Y Z: a name, or an ignored byte
  NAME_OR_INSTRUCTION(other_capital);
  goto op_ignored;

op_C:  // colour: the top becomes the default colour; an empty S returns to the default
  NAME_OR_INSTRUCTION(C);
  ++p;
  if (top != s) {
    CALL_OUT_OF(C, ctx.colours.default_colour = set_colour(ctx, static_cast<int32_t>(*top)));
  } else {
    CALL_OUT_OF(C, set_colour(ctx, 0));
  }
  END_STEP();

op_D:  // trace on or off
  NAME_OR_INSTRUCTION(D);
  ++p;
  m.trace_flag = 1 - m.trace_flag;
  END_STEP();

op_F:  // list the phrases
  NAME_OR_INSTRUCTION(F);
  ++p;
  CALL_OUT_OF(F, phrase_list(ctx));
  END_STEP();

op_H:  // help
  NAME_OR_INSTRUCTION(H);
  ++p;
  CALL_OUT_OF(H, command_help(ctx));
  END_STEP();

op_I:  // read a number at the keyboard
  NAME_OR_INSTRUCTION(I);
  ++p;
  CALL_OUT_OF(I, instruction_input(ctx));
  END_STEP();

op_L:  // load a library; its section, if any, runs next in place of the rest of the line
  NAME_OR_INSTRUCTION(L);
  ++p;
  CALL_OUT_OF(L, p = load_library(ctx, p));
  END_STEP();

op_N:  // a line end
  NAME_OR_INSTRUCTION(N);
  ++p;
  CALL_OUT_OF(N, print(ctx, "\n"));
  END_STEP();

op_O:  // the instruction count, this O included
  NAME_OR_INSTRUCTION(O);
  ++p;
  push(count);
  END_STEP();

op_P:  // load a program and run it in place of the rest of the line
  NAME_OR_INSTRUCTION(P);
  ++p;
  CALL_OUT_OF(P, p = load_program(ctx, p));
  END_STEP();

op_Q:  // quit at once
  NAME_OR_INSTRUCTION(Q);
  ++p;
  result = RunEnd::kQuit;
  goto out;

op_R:  // a random number from 1 to 2,000,000,000
  NAME_OR_INSTRUCTION(R);
  ++p;
  push(random_value_of(ranmar_next(ctx.ranmar)));
  END_STEP();

op_S:  // save the phrases and S
  NAME_OR_INSTRUCTION(S);
  ++p;
  CALL_OUT_OF(S, command_save(ctx));
  END_STEP();

op_T:  // milliseconds since the last reset, wrapping at 2^32
  NAME_OR_INSTRUCTION(T);
  ++p;
  push(static_cast<Value>(static_cast<uint32_t>(ctx.platform.tick_count() - m.timer_start)));
  END_STEP();

op_X:  // drop, like |
  NAME_OR_INSTRUCTION(X);
  ++p;
  EFFECT(drop);
  END_STEP();

  // ( ) . : their bodies, with the stepper's exits.
// clang-format off
#define PASS_ON() do { ++p; CONTINUE_SCAN(); } while (0)
#define REPEAT_AT(q) do { p = (q); CONTINUE_SCAN(); } while (0)
#define STEP_ENDS_AFTER() do { ++p; END_STEP(); } while (0)
#define RETURN_TO(q) do { p = (q); END_STEP(); } while (0)
#define LOOP_STACK_FULL() do { COUNT(loop); CALL_OUT(report_overflow(ctx, kLoopOverflow, m.loop_depth)); \
                               ++p; END_STEP(); } while (0)
#define NO_CLOSING_PAREN() do { COUNT(loop); CALL_OUT(print_format(ctx, "Il manque un '%c'\n", ')')); \
                                p = end_of_text(p); END_STEP(); } while (0)
#define ENTER_LOOP() PASS_ON()
#define SKIP_TO(q) REPEAT_AT(q)
#define CLOSING_PAREN(q) closing(q)
#define CALL_DEPTH() m.call_depth
#define POP_CALL() (--m.loop_save_depth, --m.call_depth)
  // clang-format on

op_loop:
  ZABO_BODY_LOOP(p)

op_loop_end:
  ZABO_BODY_LOOP_END()

op_return:
  ZABO_BODY_RETURN()

op_call_number : {  // @ : call the phrase whose number is popped; the call counts as a name's
  COUNT(call_number);
  if (top == s) {
    ++p;
    END_STEP();
  }
  Value n = *top--;
  if (n < 1 || n > phrases.phrase_count) {
    ++p;
    END_STEP();
  }
  count += kNameCallCounts;
  Position body = call(static_cast<int32_t>(n - 1), p + 1);
  if (!body) {
    ++p;
    END_STEP();
  }
  p = body;
  SCAN();
}

op_halt:  // $ : end the line
  COUNT(halt);
  p = end_of_text(p);
  END_STEP();

op_withdrawn:  // ^
  COUNT(withdrawn);
  CALL_OUT_OF(withdrawn,
              print(ctx, "L'instruction ^ a disparu .. Ecrire la phrase 'Puissance' ..\n"));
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
  COUNT(print);
  ++p;
  if (top != s) {
    ++m.print_count;
    CALL_OUT_OF(print, print_value(ctx, *top));
  }
  END_STEP();

op_show:  // ? : both stacks, on a line of their own
  COUNT(show);
  ++p;
  if (m.print_count != 0) CALL_OUT_OF(show, print(ctx, "\n"));
  CALL_OUT_OF(show, show_stacks(ctx));
  END_STEP();

  // # + - * / % = < > : \ | : the effects of the list.
  ZABO_INSTRUCTIONS(ZABO_STEPPER_LABEL, )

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
    count += kNameCallCounts;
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
  switch (kOpOfByte[static_cast<unsigned char>(*p)]) {
#define ZABO_CASE(A, name, bytes, counts, facts, form) \
  case kOp_##name:                                     \
    goto op_##name;
    ZABO_INSTRUCTIONS(ZABO_CASE, )
#undef ZABO_CASE
    case kOpCount:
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

#undef ZABO_STEPPER_LABEL_effect
#undef ZABO_STEPPER_LABEL_run
#undef ZABO_STEPPER_LABEL_flow
#undef ZABO_STEPPER_LABEL_own
#undef ZABO_STEPPER_LABEL
#undef EFFECT
#undef COUNT
#undef CALL_OUT_OF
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
