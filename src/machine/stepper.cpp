// The stepper interprets a text in place, one byte at a time, through a single dispatch on the
// byte. The step loop of the prompt is fused into the same function (machine_run) so that the
// top of the stack depth, the instruction count and the scan position stay in registers for a
// whole line; machine_step is the same code stopping after one step.

#include "machine/stepper.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>

#include "io/colour.h"
#include "io/print.h"
#include "machine/char_class.h"
#include "machine/instructions.h"
#include "machine/outward.h"
#include "machine/phrase_table.h"
#include "machine/stack_display.h"
#include "platform/platform.h"
#include "random/ranmar.h"

namespace zabo {

namespace {

constexpr Value kValueMax = std::numeric_limits<Value>::max();

// Signed overflow is undefined, so wrapping arithmetic goes through unsigned values.
inline Value wrap_add(Value a, Value b) {
  return static_cast<Value>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline Value wrap_sub(Value a, Value b) {
  return static_cast<Value>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline Value wrap_mul(Value a, Value b) {
  return static_cast<Value>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

inline Position end_of_text(Position p) {
  return p + std::strlen(p);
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

#ifdef ZABO_FUZZING
// Under the fuzzer nobody presses Ctrl-C: a loop that never ends its step is ended by the
// instruction budget instead, as an interrupt would end it.
constexpr bool kBudgetEndsLoops = true;
#else
constexpr bool kBudgetEndsLoops = false;
#endif

// Every instruction's code is below under the label op_<name>; the table in front of the scan
// maps each byte to its label. Jumping through the table from the end of every instruction
// (threaded dispatch) lets the processor predict each jump from the instruction before it.
#define DISPATCH() goto* dispatch[static_cast<unsigned char>(*p)]
// Where the scan goes on after an instruction that continues it: a NUL there ends the step
// uncounted. And where the next step begins: a NUL there ends the run.
#define GO_ON() goto* go_on[static_cast<unsigned char>(*p)]
#define NEXT_STEP() goto* next_step[static_cast<unsigned char>(*p)]
// A capital followed by a small letter starts a name, except right after an unknown name.
#define NAME_OR_INSTRUCTION()                       \
  if (is_small(p[1]) && p != no_name_at) goto name; \
  ++count

template <bool kSingleStep>
RunEnd run_steps(Context& ctx, Position& cursor, int64_t limit) {
  static void* dispatch[256] = {};
  static void* go_on[256];
  static void* next_step[256];
  if (dispatch[0] == nullptr) [[unlikely]] {
    auto entry = [](unsigned char byte) -> void*& { return dispatch[byte]; };
    for (void*& e : dispatch) e = &&op_ignored;
    dispatch[0] = &&op_end_of_text;
    for (int c = '\t'; c <= '\r'; ++c) dispatch[c] = &&op_blank;
    entry(' ') = &&op_blank;
    entry('"') = &&op_string;
    entry('&') = &&op_phrase_number;
    for (int c = '0'; c <= '9'; ++c) dispatch[c] = &&op_literal;
    for (int c = 'A'; c <= 'Z'; ++c) dispatch[c] = &&op_other_capital;
    entry('C') = &&op_C;
    entry('D') = &&op_D;
    entry('F') = &&op_F;
    entry('H') = &&op_H;
    entry('I') = &&op_I;
    entry('L') = &&op_L;
    entry('N') = &&op_N;
    entry('O') = &&op_O;
    entry('P') = &&op_P;
    entry('Q') = &&op_Q;
    entry('R') = &&op_R;
    entry('S') = &&op_S;
    entry('T') = &&op_T;
    entry('X') = &&op_X;
    entry('|') = &&op_drop;
    entry('(') = &&op_loop;
    entry(')') = &&op_loop_end;
    entry('.') = &&op_return;
    entry('@') = &&op_call_number;
    entry('$') = &&op_halt;
    entry('^') = &&op_withdrawn;
    dispatch[0xF5] = &&op_reset;
    entry('!') = &&op_print;
    entry('#') = &&op_swap;
    entry('+') = &&op_add;
    entry('-') = &&op_subtract;
    entry('*') = &&op_multiply;
    entry('/') = &&op_divide;
    entry('%') = &&op_remainder;
    entry('=') = &&op_duplicate;
    entry('<') = &&op_to_m;
    entry('>') = &&op_from_m;
    entry('?') = &&op_show;
    entry(':') = &&op_read_char;
    entry('\\') = &&op_write_char;
    std::copy(std::begin(dispatch), std::end(dispatch), go_on);
    go_on[0] = &&step_end;
    std::copy(std::begin(dispatch), std::end(dispatch), next_step);
    next_step[0] = &&text_ended;
  }

  Machine& m = ctx.machine;
  const PhraseTable& phrases = ctx.phrases;
  Value* const s = m.s_stack.data();
  // Cached copies of the hottest fields; written back (sync_out) before anything outside this
  // function may look at the machine, and read again (sync_in) after anything that may change it.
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

  auto sync_out = [&] {
    m.s_depth = static_cast<int32_t>(top - s);
    m.instruction_count = count;
  };
  auto sync_in = [&] {
    top = s + m.s_depth;
    count = m.instruction_count;
  };
  auto push = [&](Value v) {
    if (top == s_full) [[unlikely]] {
      print_format(ctx, "Depassement de pile !! (%d)\n", kStackCapacity);
      m.stop_flag.store(1, std::memory_order_relaxed);
      top = s;
      return;
    }
    *++top = v;
  };
  // Enters phrase `index` with `ret` as return position: its body, or null when the call stack
  // is full.
  auto call = [&](int32_t index, Position ret) -> Position {
    if (m.call_depth == kStackCapacity) [[unlikely]] {
      print_format(ctx, "Depassement de la pile phrase !! (%d)\n", m.call_depth);
      m.stop_flag.store(1, std::memory_order_relaxed);
      return nullptr;
    }
    m.call_stack[m.call_depth++] = ret;
    m.loop_save_stack[m.loop_save_depth++] = m.loop_depth;
    return phrases.phrases[index].body;
  };

  if (*p == 0) goto out;
  DISPATCH();

op_end_of_text:  // the end of the text is itself an instruction; the cursor stays on it
  ++count;
  goto step_end;

op_blank:
  ++p;
  DISPATCH();

op_string:  // one string is skipped; the byte after it is not a place for a new string
  ++p;
  while (*p != '"' && *p != 0) ++p;
  if (*p == '"') ++p;
  if (*p == '"' || is_blank(*p)) goto op_ignored;
  DISPATCH();

op_phrase_number : {  // &Name: the number of a phrase; not counted
  Position q = p + 1;
  while (is_blank(*q)) ++q;
  if (!(is_capital(q[0]) && is_small(q[1]))) {
    print(ctx, "*** '&' doit etre suivi d'un nom..\n");
    p = end_of_text(q);
    goto step_end;
  }
  uint32_t hash = phrase_hash_step(phrase_hash_step(0, q[0]), q[1]);
  Position e = q + 2;
  while (e - q < kNameMax && is_name_letter(*e)) hash = phrase_hash_step(hash, *e++);
  std::string_view name(q, e - q);
  int32_t index = phrase_find_hashed(phrases, name, hash);
  if (index < 0) {
    print_format(ctx, "* phrase inconnue : %.*s\n", static_cast<int>(name.size()), name.data());
  }
  push(index + 1);
  p = e;
  goto step_end;
}

op_literal : {  // a number, saturating at the largest value; there are no signed literals
  ++count;
  Value v = *p++ - '0';
  while (static_cast<unsigned char>(*p - '0') < 10) {
    int d = *p++ - '0';
    if (v > kValueMax / 10 - 1) [[unlikely]] {
      v = (v > kValueMax / 10 || d > static_cast<int>(kValueMax % 10)) ? kValueMax : v * 10 + d;
    } else {
      v = v * 10 + d;
    }
  }
  push(v);
  DISPATCH();
}

op_other_capital:  // A B E G J K M U V W Y Z: a name, or an ignored byte
  if (is_small(p[1]) && p != no_name_at) goto name;
  goto op_ignored;

op_C:  // colour: the top becomes the default colour; an empty S returns to the default
  NAME_OR_INSTRUCTION();
  ++p;
  if (top != s) {
    ctx.colours.default_colour = set_colour(ctx, static_cast<int32_t>(*top));
  } else {
    set_colour(ctx, 0);
  }
  goto step_end;

op_D:  // trace on or off
  NAME_OR_INSTRUCTION();
  ++p;
  m.trace_flag = 1 - m.trace_flag;
  goto step_end;

op_F:  // list the phrases
  NAME_OR_INSTRUCTION();
  ++p;
  phrase_list(ctx);
  goto step_end;

op_H:  // help
  NAME_OR_INSTRUCTION();
  ++p;
  sync_out();
  command_help(ctx);
  sync_in();
  goto step_end;

op_I:  // read a number at the keyboard
  NAME_OR_INSTRUCTION();
  ++p;
  sync_out();
  instruction_input(ctx);
  sync_in();
  goto step_end;

op_L:  // load a library; its section, if any, runs next in place of the rest of the line
  NAME_OR_INSTRUCTION();
  ++p;
  sync_out();
  p = load_library(ctx, p);
  sync_in();
  goto step_end;

op_N:  // a line end
  NAME_OR_INSTRUCTION();
  ++p;
  print(ctx, "\n");
  goto step_end;

op_O:  // the instruction count, this O included
  NAME_OR_INSTRUCTION();
  ++p;
  push(count);
  goto step_end;

op_P:  // load a program and run it in place of the rest of the line
  NAME_OR_INSTRUCTION();
  ++p;
  sync_out();
  p = load_program(ctx, p);
  sync_in();
  goto step_end;

op_Q:  // quit at once
  NAME_OR_INSTRUCTION();
  ++p;
  result = RunEnd::kQuit;
  goto out;

op_R:  // a random number from 1 to 2,000,000,000
  NAME_OR_INSTRUCTION();
  ++p;
  push(random_value_of(ranmar_next(ctx.ranmar)));
  goto step_end;

op_S:  // save the phrases and S
  NAME_OR_INSTRUCTION();
  ++p;
  sync_out();
  command_save(ctx);
  sync_in();
  goto step_end;

op_T:  // milliseconds since the last reset, wrapping at 2^32
  NAME_OR_INSTRUCTION();
  ++p;
  push(static_cast<Value>(static_cast<uint32_t>(ctx.platform.tick_count() - m.timer_start)));
  goto step_end;

op_X:  // drop, like |
  NAME_OR_INSTRUCTION();
  goto drop;
op_drop:  // |
  ++count;
drop:
  ++p;
  if (top != s) --top;
  goto step_end;

op_loop:  // ( : loop while the top of S is above 0
  ++count;
  if (*top > 0) {  // slot 0 is never written, so an empty S reads as 0
    if (m.loop_depth == kStackCapacity) [[unlikely]] {
      print_format(ctx, "Depassement de la pile boucle !! (%d)\n", m.loop_depth);
      m.stop_flag.store(1, std::memory_order_relaxed);
      ++p;
      goto step_end;
    }
    m.loop_stack[++m.loop_depth] = p;
    ++p;
    GO_ON();
  } else {
    Position close = find_loop_end(ctx, p);
    if (!close) {
      p = end_of_text(p);
      goto step_end;
    }
    p = close + 1;
    GO_ON();
  }

op_loop_end : {  // )
  ++count;
  Value top_value = *top;  // 0 when S is empty: slot 0 is never written
  if (m.loop_depth == 0) {
    ++p;
    GO_ON();
  }
  if (top_value > 0) {
    // The one test of the stop flag inside a step: a loop that never ends its step can still
    // be interrupted.
    if (m.stop_flag.load(std::memory_order_relaxed) == 0 && !(kBudgetEndsLoops && count > limit)) {
      p = m.loop_stack[m.loop_depth] + 1;
      GO_ON();
    }
    ++p;
    goto step_end;
  }
  --m.loop_depth;
  ++p;
  GO_ON();
}

op_return:  // . : return from a phrase
  ++count;
  if (m.call_depth == 0) {
    ++p;
    GO_ON();
  }
  p = m.call_stack[--m.call_depth];
  m.loop_depth = m.loop_save_stack[--m.loop_save_depth];
  goto step_end;

op_call_number : {  // @ : call the phrase whose number is popped
  ++count;
  if (top == s) {
    ++p;
    goto step_end;
  }
  Value n = *top--;
  if (n < 1 || n > phrases.phrase_count) {
    ++p;
    goto step_end;
  }
  ++count;
  Position body = call(static_cast<int32_t>(n - 1), p + 1);
  if (!body) {
    ++p;
    goto step_end;
  }
  p = body;
  DISPATCH();
}

op_halt:  // $ : end the line
  ++count;
  p = end_of_text(p);
  goto step_end;

op_withdrawn:  // ^
  ++count;
  print(ctx, "L'instruction ^ a disparu .. Ecrire la phrase 'Puissance' ..\n");
  p = end_of_text(p);
  goto step_end;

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
  goto step_end;

op_print:  // ! : print the top, which stays
  ++count;
  ++p;
  if (top != s) {
    ++m.print_count;
    print_value(ctx, *top);
  }
  goto step_end;

op_swap:  // #
  ++count;
  ++p;
  if (top - s >= 2) {
    Value b = *top;
    *top = top[-1];
    top[-1] = b;
  }
  goto step_end;

op_add:  // +
  ++count;
  ++p;
  if (top - s >= 2) {
    top[-1] = wrap_add(top[-1], *top);
    --top;
  }
  goto step_end;

op_subtract:  // - : the lower value minus the top
  ++count;
  ++p;
  if (top - s >= 2) {
    top[-1] = wrap_sub(top[-1], *top);
    --top;
  }
  goto step_end;

op_multiply : {  // *
  ++count;
  ++p;
  if (top - s < 2) goto step_end;
  Value b = *top, a = top[-1];
  if (b > 2000000000 && a > 2000000000) [[unlikely]] {
    print_format(ctx, "* overflow T=%lld N=%lld\n", static_cast<long long>(b),
                 static_cast<long long>(a));
  }
  top[-1] = wrap_mul(a, b);
  --top;
  goto step_end;
}

op_divide : {  // / : truncated toward zero; by 0 gives 0; the one overflowing quotient wraps
  ++count;
  ++p;
  if (top - s < 2) goto step_end;
  Value b = *top, a = top[-1];
  top[-1] = b == 0 ? 0 : (b == -1 ? wrap_sub(0, a) : a / b);
  --top;
  goto step_end;
}

op_remainder : {  // % : with the sign of the dividend; by 0 gives 0
  ++count;
  ++p;
  if (top - s < 2) goto step_end;
  Value b = *top, a = top[-1];
  top[-1] = (b == 0 || b == -1) ? 0 : a % b;
  --top;
  goto step_end;
}

op_duplicate:  // =
  ++count;
  ++p;
  if (top != s) push(*top);
  goto step_end;

op_to_m : {  // < : the value leaves S before M is tried
  ++count;
  ++p;
  if (top == s) goto step_end;
  Value v = *top--;
  if (m.m_depth == kStackCapacity) [[unlikely]] {
    print_format(ctx, "Depassement de memoire !! (%d)\n", m.m_depth);
    m.stop_flag.store(1, std::memory_order_relaxed);
    m.m_depth = 0;
    goto step_end;
  }
  m.m_stack[m.m_depth++] = v;
  goto step_end;
}

op_from_m:  // >
  ++count;
  ++p;
  if (m.m_depth > 0) push(m.m_stack[--m.m_depth]);
  goto step_end;

op_show:  // ? : both stacks, on a line of their own
  ++count;
  ++p;
  if (m.print_count != 0) print(ctx, "\n");
  sync_out();
  show_stacks(ctx);
  goto step_end;

op_read_char : {  // : : the byte at a position of the text register, as a char value
  ++count;
  ++p;
  if (top == s || m.text_register == nullptr) goto step_end;
  Value i = *top;
  *top = (i < 1 || i > m.text_length)
             ? 0
             : char_value_of(static_cast<unsigned char>(m.text_register[i - 1]));
  goto step_end;
}

op_write_char : {  // \ : a char value into the text register; both values stay
  ++count;
  ++p;
  if (top - s < 2 || m.text_register == nullptr) goto step_end;
  Value i = *top, c = top[-1];
  if (i >= 1 && i <= m.text_length && is_char_value(c)) {
    m.text_register[i - 1] = static_cast<char>(c & 0xFF);
  }
  goto step_end;
}

name : {
  // A capital and a small letter, then name letters: at most kNameMax bytes in all.
  uint32_t hash = phrase_hash_step(phrase_hash_step(0, p[0]), p[1]);
  Position e = p + 2;
  while (e - p < kNameMax && is_name_letter(*e)) hash = phrase_hash_step(hash, *e++);
  std::string_view name(p, e - p);
  int32_t index = phrase_find_hashed(phrases, name, hash);
  if (index >= 0) [[likely]] {
    ++count;
    Position body = call(index, e);
    p = body ? body : e;
    if (!body) goto step_end;
    DISPATCH();
  }
  if (m.trace_flag) {
    print_format(ctx, "Phrase inconnue : %.*s\n", static_cast<int>(name.size()), name.data());
  }
  // The byte after an unknown name goes straight to the digit test and the dispatch.
  p = e;
  if (is_blank(*p) || *p == '"' || *p == '&') goto op_ignored;
  no_name_at = p;
  DISPATCH();
}

op_ignored:  // every byte without an instruction: not counted
  ++p;
  GO_ON();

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
    NEXT_STEP();
  }

text_ended:
  result = RunEnd::kEndOfText;

out:
  sync_out();
  cursor = p;
  return result;
}

#undef NAME_OR_INSTRUCTION
#undef NEXT_STEP
#undef GO_ON
#undef DISPATCH

}  // namespace

void push_value(Context& ctx, Value v) {
  Machine& m = ctx.machine;
  if (m.s_depth == kStackCapacity) {
    print_format(ctx, "Depassement de pile !! (%d)\n", m.s_depth);
    m.stop_flag.store(1, std::memory_order_relaxed);
    m.s_depth = 0;
    return;
  }
  m.s_stack[++m.s_depth] = v;
}

Position find_loop_end(Context& ctx, Position open) {
  // Only parentheses and the end of the text matter; a skipped loop body is passed over in a
  // tight loop that looks at nothing else.
  static constexpr auto kStops = [] {
    std::array<bool, 256> stops{};
    stops[0] = stops['('] = stops[')'] = true;
    return stops;
  }();
  int depth = 0;
  for (Position p = open;; ++p) {
    while (!kStops[static_cast<unsigned char>(*p)]) ++p;
    if (*p == 0) break;
    depth += *p == '(' ? 1 : -1;
    if (depth < 1) return p;
  }
  print_format(ctx, "Il manque un '%c'\n", ')');
  return nullptr;
}

StepResult machine_step(Context& ctx, Position& cursor) {
  return run_steps<true>(ctx, cursor, std::numeric_limits<int64_t>::max()) == RunEnd::kQuit
             ? StepResult::kQuit
             : StepResult::kDone;
}

RunEnd machine_run(Context& ctx, Position& cursor, int64_t limit) {
  return run_steps<false>(ctx, cursor, limit);
}

}  // namespace zabo
