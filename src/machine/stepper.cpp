// The stepper interprets a text in place, one byte at a time, through a single dispatch on the
// byte. The step loop of the prompt is fused into the same function (machine_run) so that the
// top of the stack depth, the instruction count and the scan position stay in registers for a
// whole line; machine_step is the same code stopping after one step.

#include "machine/stepper.h"

#include <cstring>
#include <limits>

#include "console/colour.h"
#include "console/display.h"
#include "console/output.h"
#include "library/commands.h"
#include "library/phrase_table.h"
#include "machine/char_class.h"
#include "machine/instructions.h"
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

#ifdef ZABO_FUZZING
// Under the fuzzer nobody presses Ctrl-C: a loop that never ends its step is ended by the
// instruction budget instead, as an interrupt would end it.
constexpr bool kBudgetEndsLoops = true;
#else
constexpr bool kBudgetEndsLoops = false;
#endif

template <bool kSingleStep>
[[gnu::always_inline]] inline RunEnd run_steps(Context& ctx, Position& cursor, int64_t limit) {
  Machine& m = ctx.machine;
  const PhraseTable& phrases = ctx.phrases;
  Value* const s = m.s_stack.data();
  // Cached copies of the hottest fields; written back (sync_out) before anything outside this
  // function may look at the machine, and read again (sync_in) after anything that may change it.
  int32_t sd = m.s_depth;
  int64_t count = m.instruction_count;
  Position p = cursor;  // the scan position
  Position next = p;    // where the next step begins
  // A capital standing right after an unknown name goes to the dispatch without starting a name.
  Position no_name_at = nullptr;
  RunEnd result = RunEnd::kEndOfText;
  [[maybe_unused]] int64_t fuzz_steps = 0;

  auto sync_out = [&] {
    m.s_depth = sd;
    m.instruction_count = count;
  };
  auto sync_in = [&] {
    sd = m.s_depth;
    count = m.instruction_count;
  };
  auto push = [&](Value v) {
    if (sd == kStackCapacity) [[unlikely]] {
      print_format(ctx, "Depassement de pile !! (%d)\n", sd);
      m.stop_flag.store(1, std::memory_order_relaxed);
      sd = 0;
      return;
    }
    s[++sd] = v;
  };
  // Enters phrase `index` with `ret` as return position; false when the call stack is full.
  auto call = [&](int32_t index, Position ret) {
    if (m.call_depth == kStackCapacity) [[unlikely]] {
      print_format(ctx, "Depassement de la pile phrase !! (%d)\n", m.call_depth);
      m.stop_flag.store(1, std::memory_order_relaxed);
      return false;
    }
    m.call_stack[m.call_depth++] = ret;
    m.loop_save_stack[m.loop_save_depth++] = m.loop_depth;
    p = phrases.phrases[index].body;
    return true;
  };

  if (sd < 0) sd = 0;
  if (*p == 0) goto out;

scan:
  switch (static_cast<unsigned char>(*p)) {
    case 0:  // the end of the text is itself an instruction
      ++count;
      next = p;
      goto step_end;

    case '\t' ... '\r':
    case ' ':
      ++p;
      goto scan;

    case '"':  // one string is skipped; the byte after it is not a place for a new string
      ++p;
      while (*p != '"' && *p != 0) ++p;
      if (*p == '"') ++p;
      if (*p == '"' || is_blank(*p)) goto ignored;
      goto scan;

    case '&': {  // the number of a phrase, by name; not counted
      Position q = p + 1;
      while (is_blank(*q)) ++q;
      if (!(is_capital(q[0]) && is_small(q[1]))) {
        sync_out();
        print(ctx, "*** '&' doit etre suivi d'un nom..\n");
        next = end_of_text(q);
        goto step_end;
      }
      uint32_t hash = phrase_hash_step(phrase_hash_step(0, q[0]), q[1]);
      Position e = q + 2;
      while (e - q < kNameMax && is_name_letter(*e)) hash = phrase_hash_step(hash, *e++);
      std::string_view name(q, e - q);
      int32_t index = phrase_find_hashed(phrases, name, hash);
      next = e;
      if (index < 0) {
        print_format(ctx, "* phrase inconnue : %.*s\n", static_cast<int>(name.size()), name.data());
      }
      push(index + 1);
      goto step_end;
    }

    case '0' ... '9': {  // a number literal, saturating at the largest value
      ++count;
      Value v = *p++ - '0';
      while (is_digit(*p)) {
        int d = *p++ - '0';
        if (v > kValueMax / 10 - 1) [[unlikely]] {
          v = (v > kValueMax / 10 || d > static_cast<int>(kValueMax % 10)) ? kValueMax : v * 10 + d;
        } else {
          v = v * 10 + d;
        }
      }
      push(v);
      goto scan;
    }

    // Capitals start a name when a small letter follows; otherwise they are instructions or
    // ignored.
    case 'A' ... 'B':
    case 'E':
    case 'G':
    case 'J' ... 'K':
    case 'M':
    case 'U' ... 'W':
    case 'Y' ... 'Z':
      if (is_small(p[1]) && p != no_name_at) goto name;
      goto ignored;

    case 'C':  // colour: the top becomes the default colour; empty S returns to the default
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      if (sd > 0) {
        ctx.colours.default_colour = set_colour(ctx, static_cast<int32_t>(s[sd]));
      } else {
        set_colour(ctx, 0);
      }
      goto step_end;

    case 'D':  // trace on or off
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      m.trace_flag = 1 - m.trace_flag;
      goto step_end;

    case 'F':  // list the phrases
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      sync_out();
      phrase_list(ctx);
      goto step_end;

    case 'H':  // help
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      sync_out();
      command_help(ctx);
      sync_in();
      goto step_end;

    case 'I':  // read a number at the keyboard
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      sync_out();
      instruction_input(ctx);
      sync_in();
      goto step_end;

    case 'L':  // load a library; its section, if any, runs next
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      sync_out();
      command_load_library(ctx, next);
      sync_in();
      goto step_end;

    case 'N':
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      print(ctx, "\n");
      goto step_end;

    case 'O':  // the instruction count, this O included
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      push(count);
      goto step_end;

    case 'P':  // load a program and run it in place of the rest of the line
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      sync_out();
      command_load_program(ctx, next);
      sync_in();
      goto step_end;

    case 'Q':  // quit at once
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      result = RunEnd::kQuit;
      goto out;

    case 'R':  // a random number from 1 to 2,000,000,000
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      push(random_value_of(ranmar_next(ctx.ranmar)));
      goto step_end;

    case 'S':  // save the phrases and S
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      sync_out();
      command_save(ctx);
      sync_in();
      goto step_end;

    case 'T':  // milliseconds since the last reset, wrapping at 2^32
      if (is_small(p[1]) && p != no_name_at) goto name;
      ++count;
      next = p + 1;
      push(static_cast<Value>(static_cast<uint32_t>(ctx.platform.tick_count() - m.timer_start)));
      goto step_end;

    case 'X':
      if (is_small(p[1]) && p != no_name_at) goto name;
      [[fallthrough]];
    case '|':  // drop
      ++count;
      next = p + 1;
      if (sd > 0) --sd;
      goto step_end;

    case '(':  // loop while the top of S is above 0
      ++count;
      if (sd > 0 && s[sd] > 0) {
        if (m.loop_depth == kStackCapacity) [[unlikely]] {
          print_format(ctx, "Depassement de la pile boucle !! (%d)\n", m.loop_depth);
          m.stop_flag.store(1, std::memory_order_relaxed);
          next = p + 1;
          goto step_end;
        }
        m.loop_stack[++m.loop_depth] = p;
        ++p;
        goto go_on;
      } else {
        Position close = find_loop_end(ctx, p);
        if (!close) {
          next = end_of_text(p);
          goto step_end;
        }
        p = close + 1;
        goto go_on;
      }

    case ')': {
      ++count;
      Value top = sd > 0 ? s[sd] : 0;
      if (m.loop_depth == 0) {
        ++p;
        goto go_on;
      }
      if (top > 0) {
        // The one test of the stop flag inside a step: a loop that never ends its step can
        // still be interrupted.
        if (m.stop_flag.load(std::memory_order_relaxed) == 0 &&
            !(kBudgetEndsLoops && count > limit)) {
          p = m.loop_stack[m.loop_depth] + 1;
          goto go_on;
        }
        next = p + 1;
        goto step_end;
      }
      --m.loop_depth;
      ++p;
      goto go_on;
    }

    case '.':  // return from a phrase
      ++count;
      if (m.call_depth == 0) {
        ++p;
        goto go_on;
      }
      next = m.call_stack[--m.call_depth];
      m.loop_depth = m.loop_save_stack[--m.loop_save_depth];
      goto step_end;

    case '@': {  // call by number
      ++count;
      next = p + 1;
      if (sd == 0) goto step_end;
      Value n = s[sd--];
      if (n < 1 || n > phrases.phrase_count) goto step_end;
      ++count;
      if (!call(static_cast<int32_t>(n - 1), p + 1)) goto step_end;
      goto scan;
    }

    case '$':  // halt: end the line
      ++count;
      next = end_of_text(p);
      goto step_end;

    case '^':
      ++count;
      print(ctx, "L'instruction ^ a disparu .. Ecrire la phrase 'Puissance' ..\n");
      next = end_of_text(p);
      goto step_end;

    case 0xF5:  // the section mark resets the machine
      ++count;
      next = p + 1;
      m.print_count = 0;
      m.loop_save_depth = 0;
      m.loop_depth = 0;
      m.m_depth = 0;
      sd = 0;
      m.call_depth = 0;
      count = 0;
      m.timer_start = ctx.platform.tick_count();
      goto step_end;

    case '!':  // print the top, which stays
      ++count;
      next = p + 1;
      if (sd > 0) {
        ++m.print_count;
        print_value(ctx, s[sd]);
      }
      goto step_end;

    case '#':  // swap
      ++count;
      next = p + 1;
      if (sd >= 2) {
        Value b = s[sd];
        s[sd] = s[sd - 1];
        s[sd - 1] = b;
      }
      goto step_end;

    case '+':
      ++count;
      next = p + 1;
      if (sd >= 2) {
        s[sd - 1] = wrap_add(s[sd - 1], s[sd]);
        --sd;
      }
      goto step_end;

    case '-':  // the lower value minus the top
      ++count;
      next = p + 1;
      if (sd >= 2) {
        s[sd - 1] = wrap_sub(s[sd - 1], s[sd]);
        --sd;
      }
      goto step_end;

    case '*': {
      ++count;
      next = p + 1;
      if (sd < 2) goto step_end;
      Value b = s[sd], a = s[sd - 1];
      if (b > 2000000000 && a > 2000000000) [[unlikely]] {
        print_format(ctx, "* overflow T=%lld N=%lld\n", static_cast<long long>(b),
                     static_cast<long long>(a));
      }
      s[sd - 1] = wrap_mul(a, b);
      --sd;
      goto step_end;
    }

    case '/': {  // truncated toward zero; by 0 gives 0; the one overflowing quotient wraps
      ++count;
      next = p + 1;
      if (sd < 2) goto step_end;
      Value b = s[sd], a = s[sd - 1];
      s[sd - 1] = b == 0 ? 0 : (b == -1 ? wrap_sub(0, a) : a / b);
      --sd;
      goto step_end;
    }

    case '%': {  // the remainder has the sign of the dividend; by 0 gives 0
      ++count;
      next = p + 1;
      if (sd < 2) goto step_end;
      Value b = s[sd], a = s[sd - 1];
      s[sd - 1] = (b == 0 || b == -1) ? 0 : a % b;
      --sd;
      goto step_end;
    }

    case '=':  // duplicate
      ++count;
      next = p + 1;
      if (sd > 0) push(s[sd]);
      goto step_end;

    case '<': {  // S to M; the value is taken off S before M is tried
      ++count;
      next = p + 1;
      if (sd == 0) goto step_end;
      Value v = s[sd--];
      if (m.m_depth == kStackCapacity) [[unlikely]] {
        print_format(ctx, "Depassement de memoire !! (%d)\n", m.m_depth);
        m.stop_flag.store(1, std::memory_order_relaxed);
        m.m_depth = 0;
        goto step_end;
      }
      m.m_stack[m.m_depth++] = v;
      goto step_end;
    }

    case '>':  // M to S
      ++count;
      next = p + 1;
      if (m.m_depth > 0) push(m.m_stack[--m.m_depth]);
      goto step_end;

    case '?':  // both stacks, on a line of their own
      ++count;
      next = p + 1;
      if (m.print_count != 0) print(ctx, "\n");
      sync_out();
      show_stacks(ctx);
      goto step_end;

    case ':': {  // the byte at a position of the text register, as a char value
      ++count;
      next = p + 1;
      if (sd == 0 || m.text_register == nullptr) goto step_end;
      Value i = s[sd];
      s[sd] = (i < 1 || i > m.text_length)
                  ? 0
                  : char_value_of(static_cast<unsigned char>(m.text_register[i - 1]));
      goto step_end;
    }

    case '\\': {  // write a char value into the text register; both values stay
      ++count;
      next = p + 1;
      if (sd < 2 || m.text_register == nullptr) goto step_end;
      Value i = s[sd], c = s[sd - 1];
      if (i >= 1 && i <= m.text_length && is_char_value(c)) {
        m.text_register[i - 1] = static_cast<char>(c & 0xFF);
      }
      goto step_end;
    }

    default:
      goto ignored;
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
    if (!call(index, e)) {
      next = e;
      goto step_end;
    }
    goto scan;
  }
  if (m.trace_flag) {
    print_format(ctx, "Phrase inconnue : %.*s\n", static_cast<int>(name.size()), name.data());
  }
  // The byte after an unknown name goes straight to the digit test and the dispatch.
  p = e;
  if (is_blank(*p) || *p == '"' || *p == '&') goto ignored;
  no_name_at = p;
  goto scan;
}

ignored:
  ++p;
go_on:  // an instruction that continues the scan; at a NUL the step ends there, uncounted
  if (*p == 0) {
    next = p;
    goto step_end;
  }
  goto scan;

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
    p = next;
    if (*p == 0) {
      result = RunEnd::kEndOfText;
      goto out;
    }
    goto scan;
  }

out:
  sync_out();
  cursor = next;
  return result;
}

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
  int depth = 0;
  for (Position p = open; *p; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')') --depth;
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
