// The decoded form runs a text from what each position was decoded to mean, with sequences of
// instructions taken in one go. Each case here is run by all three runners and every one must
// leave what the byte stepper without shortcuts leaves: result, count, stacks, depths, stop
// flag, output and cursor. The cases aim at what the decoded form adds: bytes an entry has read
// and a '\' rewrites, sequences whose steps meet the guard limit or a full stack, blanks before
// the end of a text, positions beyond the decoded span, and its generation wrapping round.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "machine/char_class.h"
#include "runners.h"
#include "world.h"

namespace zabo::testing {

namespace {

using V = std::vector<Value>;

const std::string kFib = "=2-( X =1-Fib #2-Fib + . ) X .";
// Short phrases whose bodies end in each kind of entry taken with the return, and the library's
// kind of stack juggling, for the sequences to run inside calls.
const char* const kShortPhrases[][2] = {
    {"Sq", "=*."},
    {"Cube", "=Sq*."},
    {"Ii", "1+."},
    {"Aa", "2/."},
    {"Bb", "3%."},
    {"Cc", "4*."},
    {"Ee", "5."},
    {"Gg", "#."},
    {"Hh", "=."},
    {"Jj", "X."},
    {"Kk", "<."},
    {"Ll", ">."},
    {"Nn", "+."},
    {"Oo", "-."},
    {"Pp", "*."},
    {"Qq", "/."},
    {"Rr", "%."},
    {"Ad", "3/."},
    {"Am", "4%."},
    {"Vv", "."},
    {"Ab", "=0#-(#X0)X."},
    {"Mx", "<=>=<#->#(X#X=0)XX."},
    // Calls the byte stepper makes (@) and steps it takes (!) among the decoded calls.
    {"Pr", "&Sq@ Cube."},
    {"Sh", "=!Sq."},
};

std::string char_literal(unsigned char byte) {
  return std::to_string(char_value_of(byte));
}

struct Outcome {
  RunEnd end;
  int64_t count;
  V s, m;
  int32_t calls, loops, stop;
  std::string output;
  std::ptrdiff_t cursor;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "end " << static_cast<int>(o.end) << ", count " << o.count << ", S depth " << o.s.size()
       << (o.s.empty() ? "" : " top " + std::to_string(o.s.back())) << ", M depth " << o.m.size()
       << ", calls " << o.calls << ", loops " << o.loops << ", stop " << o.stop << ", cursor "
       << o.cursor << ", output \"" << o.output.substr(0, 80) << "\"";
}

struct Case {
  const char* what;
  std::string line;
  V s;  // the S every runner must end with (the reference's, which the case is built for)
  int64_t limit = kEndlessLoopLimit;
  std::function<void(World&)> prepare = nullptr;
};

Outcome run_case(const Runner& runner, const Case& c) {
  World w;
  w.define("Fib", kFib.c_str());
  w.define("Dd", "1-.");
  for (const auto& [name, body] : kShortPhrases) w.define(name, body);
  Position cursor = w.load_line(c.line);
  if (c.prepare) c.prepare(w);
  Outcome o{};
  o.end = runner.run(w.ctx, cursor, c.limit);
  o.count = w.m.instruction_count;
  // A full stack is compared by its depth and top, not copied whole.
  if (w.m.s_depth < 1000) {
    o.s = w.s();
  } else {
    o.s = V{w.m.s_depth, w.m.s_stack[w.m.s_depth]};
  }
  if (w.m.m_depth < 1000) o.m = w.mstack();
  o.calls = w.m.call_depth;
  o.loops = w.m.loop_depth;
  o.stop = w.m.stop_flag;
  o.output = w.platform.output;
  // Where a run stops, blanks may stand before the next step or be passed over already: the
  // next step does the same from either place.
  while (is_blank(*cursor)) ++cursor;
  // An offset into the line, or into the phrase table, as the two worlds' texts lie apart.
  const char* line = w.m.program_buffer.data();
  const char* table = reinterpret_cast<const char*>(&w.phrases);
  if (cursor >= line && cursor < line + kProgramBufferSize) {
    o.cursor = cursor - line;
  } else {
    o.cursor = (std::ptrdiff_t{1} << 40) + (cursor - table);
  }
  return o;
}

void expect_all_runners_agree(const Case& c) {
  SCOPED_TRACE(c.what);
  const Outcome reference = run_case(kRunners.back(), c);
  EXPECT_EQ(reference.s, c.s);
  for (const Runner& runner : kRunners) {
    SCOPED_TRACE(runner.name);
    EXPECT_EQ(run_case(runner, c), reference);
  }
}

void fill_s(World& w, int32_t depth) {
  for (int32_t i = 1; i <= depth; ++i) w.m.s_stack[i] = 1;
  w.m.s_depth = depth;
}

}  // namespace

TEST(DecodedForm, SeesTheBytesBackslashRewrites) {
  const std::string blanks30(30, ' ');
  const Case cases[] = {
      // The literal 7 was decoded with the blank after it; then 9 is written over the blank.
      {"a digit written over the blank after a literal makes it longer",
       "2(7 <" + char_literal('9') + " 4\\XX 1-)",
       {0},
       kEndlessLoopLimit,
       nullptr},
      // The counter waits on M. Dd returns to eight blanks, which with the drop after them and
      // the 30 blanks up to the second drop make one entry, reading the 40 bytes of the window
      // up to that drop. Then a NUL is written over it: on the next pass the blanks are scanned
      // and the NUL counts as an instruction.
      {"a NUL written over the last byte an entry read, at the far end of the window",
       "2(<Dd" + std::string(8, ' ') + "|" + blanks30 + "| " + char_literal(0) + " 45\\XX>1-)",
       {},
       kEndlessLoopLimit,
       nullptr},
      // N prints through the byte stepper. The second N becomes the end of the text, which at
      // the start of a step ends the run uncounted.
      {"a NUL written over a byte the decoded form leaves to the byte stepper",
       "2(<NN " + char_literal(0) + " 5\\XX>1-)",
       {},
       kEndlessLoopLimit,
       nullptr},
      {"a name lengthened over the blank that ended it calls the longer name",
       "3(Dd " + char_literal('d') + " 5\\XX 1-)",
       {0},
       kEndlessLoopLimit,
       [](World& w) { w.define("Ddd", "7<."); }},
      // The skipped group's bytes are never decoded: only the '(' has read them, to know its
      // ')'. On the second pass the group closes at the ')' written over the 6, and the old ')'
      // ends the loop.
      {"a ')' written inside a skipped group closes it sooner",
       "2(0(5 6)X " + char_literal(')') + " 7\\XX 1-)",
       {0},
       kEndlessLoopLimit,
       nullptr},
      {"a write into the line while a phrase is called in the loop",
       "\"a\"3(Dd 1+ " + char_literal('b') + " 2\\XX 1-)",
       {0},
       kEndlessLoopLimit,
       nullptr},
  };
  for (const Case& c : cases) expect_all_runners_agree(c);
}

TEST(DecodedForm, SequencesMeetTheGuardLimitAtTheSameStep) {
  // Every limit from 0 up: the guard must trip after the same step, with the same count and
  // the same stacks, whether or not it falls inside a sequence taken in one go.
  const std::string lines[] = {
      "7 Fib",             // =2-( and #2- and the calls
      "5(=1-X 1-)",        // =1- and 1-)
      "6(Dd)",             // 1-. in the phrase
      "3(=1-X O<1-)4#1-",  // O reads the count between sequences
      "4(=1 2 3XXX|1-)",   // a run of drops
      // More drops in a row than a sequence may count: the run is cut where the guard's margin
      // ends.
      "3(1 2 3 4 5 6 7||X|||X1-)",
      "1(1+)",  // 1+) until the guard
      // The literal with each operator, the shuffles with an operator, and each return
      // sequence inside calls.
      "9(=Sq Cube X =Ii Ii X 1-)", "8(=7%3/4*X =2=+X X =#-X =4#/X 1-)",
      "5 6 7(=<=<>#X =>X >- <#X =<<%X 1-)",
      "3 4 5 6(Aa Bb Cc Ee Gg Hh Jj =Kk Ll Nn X 1 Oo 9 Pp 2 Qq 3 Rr Vv 99 Ad Am X 1-)",
      "3(0 7- 8%< 0 7- 4/< 0 7- 3%< 0 9- 256%.< 1-)",  // divisions of a negative value, kept on M
                                                       // "2(=Ab X 3 4 Mx X 1-)",
      "2(3 Pr X 4 Sh X 3 &Pr@ X 1-)",  // returns after the byte stepper's calls and steps
      "3(2(1-)X 1(0)X 0(5 0)X 2(1- =)X 1-) X)X",  // loops' ends with the drop after them
  };
  for (const std::string& line : lines) {
    for (int64_t limit = 0; limit <= 120; ++limit) {
      Case c{"", line, {}, limit, nullptr};
      const std::string what = line + " with limit " + std::to_string(limit);
      c.what = what.c_str();
      c.s = run_case(kRunners.back(), c).s;
      expect_all_runners_agree(c);
    }
  }
}

TEST(DecodedForm, FullStacksInsideSequencesReportAsTheStepsWould) {
  const Case cases[] = {
      {"S one short of full at =1-: the duplicate fills it, the literal overflows",
       "=1-",
       {},
       kEndlessLoopLimit,
       [](World& w) { fill_s(w, kStackCapacity - 1); }},
      {"S full at =1-(: the duplicate overflows",
       "=1-(X)",
       {},
       kEndlessLoopLimit,
       [](World& w) { fill_s(w, kStackCapacity); }},
      {"S full at #1-", "#1-", {}, kEndlessLoopLimit, [](World& w) { fill_s(w, kStackCapacity); }},
      {"the loop stack full at the ( of =0-(",
       "1=0-(X)",
       {1, 1},
       kEndlessLoopLimit,
       [](World& w) { w.m.loop_depth = kStackCapacity; }},
      {"the call stack full at a call",
       "5 Dd",
       {5},
       kEndlessLoopLimit,
       [](World& w) { w.m.call_depth = w.m.loop_save_depth = kStackCapacity; }},
      {"the call stack full at calls to a phrase that only returns and to a longer one",
       "5 Vv Cube",
       {5},
       kEndlessLoopLimit,
       [](World& w) { w.m.call_depth = w.m.loop_save_depth = kStackCapacity; }},
      {"S empty at a call taken whole: the body finds nothing to act on", "Sq Nn Jj 2 Hh", {2, 2}},
      {"M full at <", "5<", {}, kEndlessLoopLimit, [](World& w) { w.m.m_depth = kStackCapacity; }},
      {"a large product reports its overflow", "3000000000=*", {9000000000000000000}},
      {"a large product of a literal", "3000000000 3000000000*", {9000000000000000000}},
      {"a large square in a phrase", "3000000000 Sq", {9000000000000000000}},
      {"a large square before the return", "3000000000=*.", {9000000000000000000}},
      {"a product just below the warning", "2000000000=*", {4000000000000000000}},
      {"S full at a literal before the return",
       "5.",
       {},
       kEndlessLoopLimit,
       [](World& w) { fill_s(w, kStackCapacity); }},
      {"S full at == : the second duplicate overflows",
       "==",
       {},
       kEndlessLoopLimit,
       [](World& w) { fill_s(w, kStackCapacity - 1); }},
      {"S full at a phrase's =.",
       "Hh",
       {},
       kEndlessLoopLimit,
       [](World& w) { fill_s(w, kStackCapacity); }},
      {"M full at =<",
       "5=<",
       {5},
       kEndlessLoopLimit,
       [](World& w) { w.m.m_depth = kStackCapacity; }},
      {"M full at <#: the message stops the run",
       "1 2 3<#",
       {1, 2},
       kEndlessLoopLimit,
       [](World& w) { w.m.m_depth = kStackCapacity; }},
      {"M empty at >#: the pull does nothing, the swap goes on", "1 2>#", {2, 1}},
      {"M empty at =>", "4=>", {4, 4}},
      {"M empty at a phrase's >.", "7 Ll", {7}},
      {"S full at >-", "1<>-", {}, kEndlessLoopLimit, [](World& w) { fill_s(w, kStackCapacity); }},
      {"S empty at X. and at +.", "X. +.", {}},
      {"S empty at a lone X, then a run of drops that empties it", "X 1 2 X|X 3", {3}},
  };
  for (const Case& c : cases) expect_all_runners_agree(c);
}

TEST(DecodedForm, ReturnsLandInTheTextOfTheirCallAfterTheByteStepperCallsOrSteps) {
  // A return knows its text from the call the decoded runner made; frames the byte stepper
  // pushed, or left while it took a step, are found by their position.
  const Case cases[] = {
      {"calls by number inside a phrase, decoded calls after them",
       "2 Pr 3 &Pr@ Pr",
       {64, 150094635296999121}},
      {"a print inside a phrase, then a decoded call and the return", "5 Sh Sh", {5, 25, 625}},
      {"a phrase called by number calls a phrase by name", "&Cube@ 4 &Cube@", {64}},
  };
  for (const Case& c : cases) expect_all_runners_agree(c);
}

TEST(DecodedForm, BlanksBeforeTheEndOfATextAreScannedAsBefore) {
  // After an instruction that ends its step the blanks are scanned at the start of the next
  // one, so the end of the text after them counts; after '(' ')' '.' it does too.
  const Case cases[] = {
      {"after +", "1 2+   ", {3}},
      {"after a literal and -", "9 1-  ", {8}},
      {"after a skipped group", "0(5)   ", {0}},
      {"after a loop that ends", "2(1-)   ", {0}},
      {"after a return at the top", "7 .  ", {7}},
      {"after a call's return", "7 Dd  ", {6}},
      {"a phrase that ends in blanks",
       "7 Ee",
       {8},
       kEndlessLoopLimit,
       [](World& w) { w.define("Ee", "1+ "); }},
  };
  for (const Case& c : cases) expect_all_runners_agree(c);
}

TEST(DecodedForm, TextBeyondTheDecodedSpanRunsAsBefore) {
  // The decoded form covers the program buffer's first kDecodedProgramSpan bytes; sequences
  // that straddle its end, loops that jump across it and text beyond it must run the same.
  const int64_t span = static_cast<int64_t>(kDecodedProgramSpan);
  std::vector<Case> cases;
  std::vector<std::string> names;
  for (int64_t before :
       {span - 6, span - 5, span - 4, span - 3, span - 2, span - 1, span, span + 1, span + 40}) {
    names.push_back("=1-X 1-) at offset " + std::to_string(before));
    cases.push_back({nullptr,
                     "4(" + std::string(static_cast<std::size_t>(before - 2), ' ') + "=1-X 1-)  ",
                     {0}});
  }
  names.push_back("a loop whose ( is decoded and whose ) is not");
  cases.push_back({nullptr, "3(" + std::string(static_cast<std::size_t>(span), ' ') + "1-)", {0}});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].what = names[i].c_str();
    expect_all_runners_agree(cases[i]);
  }
}

TEST(DecodedForm, LargeLiteralsRunAsBeforeAlsoBeyondWhatIsKeptAside) {
  // A literal above 2^31 - 1 is kept aside as it is decoded, up to kDecodedWideLiterals of
  // them in a run; the rest go to the byte stepper. Twice through the loop: the second pass
  // reads the values kept on the first.
  std::string many;
  for (std::size_t i = 0; i < kDecodedWideLiterals + 50; ++i) {
    many += std::to_string(3000000000 + static_cast<int64_t>(i)) + "<";
  }
  expect_all_runners_agree({"a large literal in a loop, with a sequence after it",
                            "3(4000000000 2/< 9223372036854775807 1- X 1-)>>",
                            {0, 2000000000, 2000000000}});
  // The last values pushed in the loop, from beyond what is kept aside, come back from M.
  expect_all_runners_agree({"more large literals than are kept aside",
                            "2(" + many + "1-)>>" + many,
                            {0, 3000000000 + static_cast<Value>(kDecodedWideLiterals) + 49,
                             3000000000 + static_cast<Value>(kDecodedWideLiterals) + 48}});
}

TEST(DecodedForm, AnInterruptBeforeTheRunStopsItAfterItsFirstStep) {
  const Case c{
      "stop_flag set before the line", "1 2+ 3 4+ Dd", {3}, kEndlessLoopLimit, [](World& w) {
        w.m.stop_flag = 2;
      }};
  expect_all_runners_agree(c);
}

namespace {

// Says when the run has read the clock (T), so that a test can interrupt a run under way.
struct ClockSignallingPlatform : RecordingPlatform {
  std::atomic<bool> clock_read{false};
  uint32_t tick_count() override {
    clock_read = true;
    return RecordingPlatform::tick_count();
  }
};

// Runs the loaded line on the decoded runner in a thread of its own and interrupts it a little
// after T has read the clock.
RunEnd run_interrupted_after_clock(Records& records, ClockSignallingPlatform& platform,
                                   Position& cursor) {
  RunEnd end = RunEnd::kEndOfText;
  std::thread run([&] { end = machine_run(records.ctx, cursor, kEndlessLoopLimit); });
  while (!platform.clock_read) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  records.m.stop_flag = 2;
  run.join();
  return end;
}

}  // namespace

TEST(DecodedForm, AnInterruptDuringARecursionStopsItAtTheNextReturn) {
  // Fib has no loop that passes its ')': the flag must be seen where a call returns, or the run
  // goes on until the guard stops it, seconds later. The run reads the clock (T) just before it
  // recurses; the interrupt comes a little after that, inside the recursion. Had it come
  // sooner, the run would stop after T as well: the test cannot pass by the timing.
  ClockSignallingPlatform platform;
  Records records(platform);
  records.define("Fib", kFib.c_str());
  Position cursor = records.load_line("T X 40 Fib");
  EXPECT_EQ(run_interrupted_after_clock(records, platform, cursor), RunEnd::kStopped);
}

TEST(DecodedForm, AnInterruptAtALoopsEndStopsTheRunBeforeTheDropAfterIt) {
  // 1-)X is one entry; the ')' sees the flag and the step ends right after it, with the X
  // still to run. The interrupt is sent once T has read the clock, just before the loop; if it
  // still came before the loop began, the attempt says nothing and is made again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    ClockSignallingPlatform platform;
    Records records(platform);
    Position cursor = records.load_line("T X 1(1+1-)X");
    const RunEnd end = run_interrupted_after_clock(records, platform, cursor);
    if (records.m.loop_depth == 0) continue;
    EXPECT_EQ(end, RunEnd::kStopped);
    EXPECT_EQ(*cursor, 'X');
    EXPECT_EQ(records.m.s_depth, 1);
    EXPECT_EQ(records.m.s_stack[1], 1);
    return;
  }
  FAIL() << "the interrupt never came while the loop ran";
}

TEST(DecodedForm, EveryKindIsDecodedFromSomeLineAndRunsAsTheStepsWould) {
  // A kind of entry the decoder never gives would be code no test runs: every kind but the
  // cleared one must come out of decoding these lines, which every runner then runs alike. A
  // new instruction or sequence adds a line here.
  const std::string lines[] = {
      "7 Dd 1+ 2- 3+) 4-) 5: 6\\ 8-. X",  // literal, call, the literal sequences
      "9 3 #2- =1- 2=1-(X 0) 1(1-) X",    // swap and duplicate sequences, loops
      "5 6 # + 7 - 3 * 2 / 3 % = | X XX |X| < > : \\ ( ) . 9",  // each instruction alone
      "\"ab\" 2: 1:\\ !N",               // the text register; bytes for the stepper
      "9 2+. 3*. 4*5 8/. 6/ 9%. 7% 4.",  // a literal with each operator, and with the return
      "99 3/. 8% 2/ 4%. 5",              // by powers of two and by others
      "1 2 3 4 5 6 7 8 =*. =* =+ =< == => #- #/ <# <- <% ># >+ >- ",  // shuffles, operators
      "1 2 3 4 5 6 7 8 9 +. -. *. /. %. #. =. X. |. <. >.",           // each with the return
      "4" + std::string(12, ' ') + "5   ",  // a long run of blanks; blanks before the end
      // A call to a body that is a lone return or one sequence ending in it, taken whole; Cube's
      // body is more than that.
      "3 4 5 Vv Sq Ii Aa Bb Cc Ee Gg Hh Jj Kk Ll Nn Oo Pp Qq Rr Dd 2 Cube 99 Ad Am",
      "3 0(5 0)X 2(1-)X 1(0)X 2(1- =)X X)X",  // the ends of loops with the drop after them
      "9876543210 X 3000000000 3000000000*",  // literals above what an entry holds
  };
  const char* kind_names[] = {
#define ZABO_KIND_NAME(name) #name,
      ZABO_DECODED_KINDS(ZABO_KIND_NAME)
#undef ZABO_KIND_NAME
  };
  std::vector<bool> seen(kDecodedKindCount, false);
  for (const std::string& line : lines) {
    World w;
    w.define("Dd", "1-.");
    for (const auto& [name, body] : kShortPhrases) w.define(name, body);
    for (std::size_t at = 0; at <= line.size(); ++at) {
      seen[decode_entry(w.phrases, line.c_str() + at, true).kind] = true;
    }
    Case c{"", line, {}, kEndlessLoopLimit, nullptr};
    c.what = line.c_str();
    c.s = run_case(kRunners.back(), c).s;
    expect_all_runners_agree(c);
  }
  for (int kind = 0; kind < kDecodedKindCount; ++kind) {
    if (kind == kDecoded_undecoded) continue;
    EXPECT_TRUE(seen[kind]) << "no line decodes to " << kind_names[kind];
  }
}

TEST(DecodedForm, EveryRunForgetsWhatTheRunBeforeDecoded) {
  // The same positions, the same phrase: a new line, a new definition, a shorter line.
  World w;
  w.define("Aa", "1+.");
  w.run("5 Aa 10+");
  EXPECT_EQ(w.s(), V{16});
  w.define("Aa", "2*.");
  w.run("5 Aa");
  EXPECT_EQ(w.s(), (V{16, 10}));
  w.run("7");
  EXPECT_EQ(w.s(), (V{16, 10, 7}));
  EXPECT_EQ(w.m.instruction_count, 2);
}

}  // namespace zabo::testing
