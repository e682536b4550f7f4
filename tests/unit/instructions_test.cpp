// Arithmetic, stack moves, printing, the text register, counters, input and colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runners.h"
#include "world.h"

namespace zabo::testing {

// Every table here runs on each runner.
ZABO_ON_EVERY_RUNNER(Arithmetic);
ZABO_ON_EVERY_RUNNER(StackMoves);
ZABO_ON_EVERY_RUNNER(Printing);
ZABO_ON_EVERY_RUNNER(TextRegister);
ZABO_ON_EVERY_RUNNER(Counters);
ZABO_ON_EVERY_RUNNER(Input);
ZABO_ON_EVERY_RUNNER(Colour);
ZABO_ON_EVERY_RUNNER(Trace);

using V = std::vector<Value>;
constexpr Value kMax = std::numeric_limits<Value>::max();
constexpr Value kMin = std::numeric_limits<Value>::min();

// Runs an instruction on a stack built directly, so that any value can be an operand.
V apply(V stack, const char* text, std::string* output = nullptr) {
  World w;
  for (Value v : stack) w.m.s_stack[++w.m.s_depth] = v;
  w.run(text);
  if (output) *output = w.platform.output;
  return w.s();
}

// The cases show that division truncates toward zero, with the remainder taking the dividend's
// sign (-7 and 2 give -3 and -1). Division by zero yields 0. Overflow wraps: kMax + 1 gives kMin,
// and kMax * 2 gives -2.
TEST_P(Arithmetic, Results) {
  struct Case {
    V before;
    const char* op;
    V after;
  } cases[] = {
      {{7, 2}, "-", {5}},
      {{7, 2}, "/", {3}},
      {{7, 2}, "%", {1}},
      {{-7, 2}, "/", {-3}},
      {{-7, 2}, "%", {-1}},
      {{7, -2}, "/", {-3}},
      {{7, -2}, "%", {1}},
      {{5, 0}, "/", {0}},
      {{5, 0}, "%", {0}},
      {{kMin, -1}, "/", {kMin}},
      {{kMin, -1}, "%", {0}},
      {{kMax, 1}, "+", {kMin}},
      {{kMin, 1}, "-", {kMax}},
      {{kMax, 2}, "*", {-2}},
      {{1, 2}, "#", {2, 1}},
      {{4}, "=", {4, 4}},
      {{4, 5}, "X", {4}},
      {{4, 5}, "|", {4}},
      {{3, 4}, "+", {7}},
      {{6, 7}, "*", {42}},
      // too few operands: nothing changes
      {{1}, "+", {1}},
      {{1}, "-", {1}},
      {{1}, "*", {1}},
      {{1}, "/", {1}},
      {{1}, "%", {1}},
      {{1}, "#", {1}},
      {{}, "=", {}},
      {{}, "X", {}},
      {{}, "!", {}},
      {{}, ":", {}},
      {{}, "<", {}},
      {{}, ">", {}},
  };
  for (const Case& c : cases) {
    std::string output;
    // Besides the stack, every case must print nothing, including the ones with too few operands.
    EXPECT_EQ(apply(c.before, c.op, &output), c.after) << c.op;
    EXPECT_EQ(output, "") << c.op;
  }
}

TEST_P(Arithmetic, MultiplicationWarning) {
  std::string output;
  // (2000000001)(2000000002) = 4000000006000000002, which still fits in Value, yet the warning is
  // printed, with T as the top and N as the value below it.
  EXPECT_EQ(apply({2000000001, 2000000002}, "*", &output), V{4000000006000000002});
  EXPECT_EQ(output, "* overflow T=2000000002 N=2000000001\n");
  // These three pairs are checked only for producing no warning, whatever products they leave.
  for (V operands : {V{2000000000, kMax}, V{kMax, 2000000000}, V{-3000000000, -3000000000}}) {
    apply(operands, "*", &output);
    EXPECT_EQ(output, "");
  }
}

TEST_P(StackMoves, BetweenSAndM) {
  World w;
  // Each < moves the top of S, so 3 goes first and sits at the bottom of M; the following > brings
  // back the 2 that went last.
  w.run("1 2 3<<");
  EXPECT_EQ(w.s(), V{1});
  EXPECT_EQ(w.mstack(), (V{3, 2}));
  w.run(">");
  EXPECT_EQ(w.s(), (V{1, 2}));
  EXPECT_EQ(w.mstack(), V{3});
}

TEST_P(StackMoves, OverflowsLoseTheMovedValue) {
  World w;
  // M is set full without holding values. The overflow empties M and discards the moved 2, and the
  // run stops.
  w.m.m_depth = kStackCapacity;
  EXPECT_EQ(w.run("1 2<"), RunEnd::kStopped);
  EXPECT_EQ(w.platform.output, "Depassement de memoire !! (100000)\n");
  EXPECT_EQ(w.s(), V{1});
  EXPECT_EQ(w.m.m_depth, 0);

  World w2;
  w2.m.s_depth = kStackCapacity;
  // Duplicating onto a full S reports the overflow and empties S completely, not only the top
  // slot.
  EXPECT_EQ(w2.run("="), RunEnd::kStopped);
  EXPECT_EQ(w2.platform.output, "Depassement de pile !! (100000)\n");
  EXPECT_EQ(w2.m.s_depth, 0);
}

TEST_P(Printing, NumbersCharactersAndStacks) {
  World w;
  w.run("5!\n");
  EXPECT_EQ(w.platform.output, "5 ");
  EXPECT_EQ(w.s(), V{5});
  EXPECT_EQ(w.m.print_count, 1);
  w.platform.clear();
  w.run("O!");  // O is the first instruction of its line
  EXPECT_EQ(w.platform.output, "1 ");
  w.platform.clear();
  // The O here is the third instruction of its line, after 1 and 2, and prints 3. As the first
  // instruction it printed 1.
  w.run("1 2 O!");
  EXPECT_EQ(w.platform.output, "3 ");
  w.platform.clear();
  // The value from : is printed as a character with no trailing blank, whereas a number gets one.
  w.run("1:!");  // position 1 holds the digit itself
  EXPECT_EQ(w.platform.output, "1");
  w.platform.clear();
  w.run("0 5 -!N");
  EXPECT_EQ(w.platform.output, "-5 \n");
}

TEST_P(Printing, QuestionMarkShowsStacksOnAFreshLine) {
  World w;
  w.run("7< 1 2 3 ?");
  EXPECT_EQ(w.platform.output, "M = {7 } S = {1 2 3 } \n");
  w.platform.clear();
  // Output already ends in "3 ", so ? starts a new line before the stacks, and the last character
  // is cyan.
  w.run("! ?");
  EXPECT_EQ(w.platform.output, "3 \nM = {7 } S = {1 2 3 } \n");
  EXPECT_EQ(w.platform.colour_at(w.platform.output.size() - 1), kColourCyan);
}

TEST_P(TextRegister, ReadAndWrite) {
  World w;
  w.run("\"ABC\" 2:!");
  EXPECT_EQ(w.platform.output, "A");
  struct Case {
    const char* text;
    V stack;
  } outside[] = {
      {"0:", {0}}, {"0 1 -:", {0}}, {"4:", {0}}, {"4294967297:", {0}}, {"2:", {char_value_of(':')}},
  };
  for (const Case& c : outside) {
    World wc;
    wc.run(c.text);
    EXPECT_EQ(wc.s(), c.stack) << c.text;
  }
  World ws;
  // Position 1 holds the byte 0xF5, which comes back through char_value_of like any other byte.
  ws.run("\xF5 1:");
  EXPECT_EQ(ws.s(), V{char_value_of(0xF5)});
}

TEST_P(TextRegister, WritingChangesTheTextStillToRun) {
  World w;
  // Reads the 9 at position 13 and writes it over the 7 at position 11, which then runs as 9.
  w.run("13: 11\\ 5 7 9");
  EXPECT_EQ(w.s(), (V{char_value_of('9'), 11, 5, 9, 9}));
  EXPECT_EQ(w.m.program_buffer[10], '9');
  // A plain number below the position writes nothing; both values stay.
  World w2;
  w2.run("65 1\\");
  EXPECT_EQ(w2.s(), (V{65, 1}));
  EXPECT_EQ(w2.m.program_buffer[0], '6');
}

TEST_P(TextRegister, NulWrittenInsideALoopEndsTheLine) {
  World w;
  // Writes a NUL (the char value of byte 0) over the final 7 while looping.
  std::string line = "1054334536960 27 2(<\\>1-) 7";
  // The final 7 is at index 26, which is position 27. The loop runs twice, and the NUL it writes
  // there ends the run before that position is reached.
  ASSERT_EQ(line[26], '7');
  EXPECT_EQ(w.run(line), RunEnd::kEndOfText);
  EXPECT_EQ(w.m.program_buffer[26], 0);
  EXPECT_EQ(w.s(), (V{char_value_of(0), 27, 0}));
  EXPECT_EQ(w.m.text_length, 27);  // unchanged: bytes behind the NUL stay readable
}

TEST_P(Counters, TimerMeasuresFromTheReset) {
  World w;
  w.platform.tick = 1234;
  w.run("T");
  EXPECT_EQ(w.s(), V{1234});
  w.platform.tick = 5;
  w.run("\xF5");
  w.platform.tick = 3;  // the tick count wrapped
  w.run("T");
  // T gives the ticks since the reset as an unsigned 32-bit difference, so 3 - 5 wraps to
  // 4294967294.
  EXPECT_EQ(w.s(), V{4294967294});
}

TEST_P(Input, ReadsANumber) {
  struct Case {
    const char* line;
    Value value;
  } cases[] = {
      {"  -42abc\n", -42},
      {"\n", 0},
      {"+17\n", 17},
      {"99999999999999999999\n", kMax},
      {"-99999999999999999999\n", kMin},
  };
  for (const Case& c : cases) {
    World w;
    w.platform.input = c.line;
    w.run("I");
    EXPECT_EQ(w.s(), V{c.value}) << c.line;
    EXPECT_EQ(w.platform.output, "I: ");
    EXPECT_EQ(w.platform.attributes, (std::vector<int32_t>{kColourGreen, kColourYellow}));
    EXPECT_EQ(w.m.stop_flag, 0);
  }
}

TEST_P(Input, LongAnswerIsReadInPiecesAndEndOfInputStops) {
  World w;
  w.platform.input = std::string(126, '1') + "5\n";
  w.run("I I");
  ASSERT_EQ(w.s().size(), 2u);
  EXPECT_EQ(w.s()[1], 5);
  EXPECT_EQ(w.run("1(I)"), RunEnd::kStopped);
  EXPECT_EQ(w.s().back(), 0);
}

TEST_P(Input, InterruptWhileWaitingShowsTheMessageAndReadsOn) {
  World w;
  w.platform.input = "8\n";
  w.platform.interrupt_next_reads = 1;
  w.run("I");
  EXPECT_EQ(w.s(), V{8});
  // The interrupt prints its message and leaves stop_flag at kSigInt, but the read still continues
  // and gets the 8.
  EXPECT_EQ(w.platform.output, "I: Arret de la machine ...\n");
  EXPECT_EQ(w.m.stop_flag, kSigInt);
}

TEST_P(Colour, InstructionSetsTheDefault) {
  World w;
  w.run("12C");
  EXPECT_EQ(w.colours.default_colour, 12);
  EXPECT_EQ(w.colours.current_colour, 12);
  EXPECT_EQ(w.s(), V{12});
  w.run("X C");  // empty S: back to the default, which stays 12
  // 0 re-applies the default although it shows already
  EXPECT_EQ(w.platform.attributes, (std::vector<int32_t>{12, 12}));
  EXPECT_EQ(w.colours.default_colour, 12);
  w.run("26C");  // through the mask: 10
  EXPECT_EQ(w.colours.default_colour, 10);
  EXPECT_EQ(w.platform.attributes.back(), 10);
}

TEST_P(Trace, SwitchesOnAndOff) {
  World w;
  w.run("D");
  EXPECT_EQ(w.m.trace_flag, 1);
  // Each D toggles the flag, so three toggles starting from 1 leave it at 0.
  w.run("DD D");
  EXPECT_EQ(w.m.trace_flag, 0);
}

}  // namespace zabo::testing
