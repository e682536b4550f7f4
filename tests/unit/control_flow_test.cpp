// Loops, returns, calls by number, halt, quit, the withdrawn ^ and the reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runners.h"
#include "world.h"

namespace zabo::testing {

// Every table here runs on each runner.
ZABO_ON_EVERY_RUNNER(Loops);
ZABO_ON_EVERY_RUNNER(Phrases);
ZABO_ON_EVERY_RUNNER(Control);

using V = std::vector<Value>;

TEST_P(Loops, RunWhileTheTopIsAboveZero) {
  struct Case {
    const char* text;
    V stack;
    const char* output;
  } cases[] = {
      {"3(!1-)", {0}, "3 2 1 "}, {"0(!1-)", {0}, ""},
      {"0 5 -(!)", {-5}, ""},    {"(!) 7", {7}, ""},  // empty S: skipped, nothing popped
      {"2(1-) 9", {0, 9}, ""},                        // the top is never popped by ( or )
      {"2(=(1-)X 1-)", {0}, ""},                      // nested loops
      {") 4", {4}, ""},                               // a ) with no open loop is ignored
      {"\")\" 1", {1}, ""},
      // Skipped groups: nested, behind =n- (one entry with the '('), and one whose ')' lies
      // further than the decoded form looks ahead.
      {"0(1(2)3)4", {0, 4}, ""},
      {"3 =3-( 7 ) 8", {3, 0, 8}, ""},
      {"0(1                                          2)5", {0, 5}, ""},
  };
  for (const Case& c : cases) {
    World w;
    EXPECT_EQ(w.run(c.text), RunEnd::kEndOfText) << c.text;
    EXPECT_EQ(w.s(), c.stack) << c.text;
    EXPECT_EQ(w.platform.output, c.output) << c.text;
    EXPECT_EQ(w.m.loop_depth, 0) << c.text;
  }
}

TEST_P(Loops, SkippedLoopAtTheEndLeavesTheCursorOnTheNul) {
  World w;
  Position cursor = w.load_line("0(1)");
  machine_step(w.ctx, cursor);  // 0 then ( skips to the end: uncounted NUL
  EXPECT_EQ(*cursor, 0);
  EXPECT_EQ(cursor, w.m.program_buffer.data() + 4);
  EXPECT_EQ(w.m.instruction_count, 2);
  EXPECT_EQ(w.s(), V{0});
}

TEST_P(Loops, UnmatchedOpenEndsTheLine) {
  World w;
  EXPECT_EQ(w.run("0(1 2 3 !\n"), RunEnd::kEndOfText);
  EXPECT_EQ(w.platform.output, "Il manque un ')'\n");
  EXPECT_EQ(w.s(), V{0});
}

TEST_P(Loops, EmptyBodyNeverEndsItsStepUntilStopped) {
  World w;
  Position cursor = w.load_line("1()");
  w.m.stop_flag = 2;  // as if Ctrl-C had come: the next ) that would jump back ends the step
  machine_step(w.ctx, cursor);
  EXPECT_EQ(w.s(), V{1});
  EXPECT_EQ(w.m.loop_depth, 1);
  EXPECT_EQ(*cursor, 0);
}

TEST_P(Loops, TooManyOpenLoops) {
  World w;
  w.m.loop_depth = kStackCapacity;
  EXPECT_EQ(w.run("1(2"), RunEnd::kStopped);
  EXPECT_EQ(w.platform.output, "Depassement de la pile boucle !! (100000)\n");
  EXPECT_EQ(w.m.loop_depth, kStackCapacity);
  EXPECT_EQ(w.s(), V{1});
}

TEST_P(Phrases, ReturnRestoresTheCallersLoops) {
  World w;
  w.define("Sort", "5(.)");  // returns from inside its own loop
  w.run("2(Sort X 1-) 8");
  EXPECT_EQ(w.s(), (V{0, 8}));
  EXPECT_EQ(w.m.loop_depth, 0);
  EXPECT_EQ(w.m.call_depth, 0);
}

TEST_P(Phrases, CallByNumber) {
  World w;
  w.define("Un", "1.");
  w.define("Deux", "2.");
  struct Case {
    const char* text;
    V stack;
  } cases[] = {
      {"2@", {2}},    {"1@ 2@", {1, 2}}, {"0@", {}},  // 0, negative numbers and numbers
      {"0 1 -@", {}}, {"3@", {}},                     //   past the table are dropped
      {"@", {}},
  };
  for (const Case& c : cases) {
    w.m.s_depth = 0;
    w.run(c.text);
    EXPECT_EQ(w.s(), c.stack) << c.text;
  }
}

TEST_P(Phrases, CallByNumberCountsTheCall) {
  World w;
  w.define("Un", "1.");
  w.run("1@");
  // 1, @, the call, 1 in the body, '.', and the NUL of the line
  EXPECT_EQ(w.m.instruction_count, 5);
}

TEST_P(Control, HaltAndWithdrawnEndTheLineInsideAPhrase) {
  World w;
  w.define("Fin", "1 ^ 2.");
  EXPECT_EQ(w.run("Fin 3"), RunEnd::kEndOfText);
  EXPECT_EQ(w.platform.output, "L'instruction ^ a disparu .. Ecrire la phrase 'Puissance' ..\n");
  EXPECT_EQ(w.s(), V{1});
  EXPECT_STREQ(w.phrases.phrases[0].body, "1 ^ 2.");
  w.run("4 $ 5");
  EXPECT_EQ(w.s(), (V{1, 4}));
}

TEST_P(Control, QuitEndsTheRun) {
  World w;
  EXPECT_EQ(w.run("1 Q 2 !"), RunEnd::kQuit);
  EXPECT_EQ(w.s(), V{1});
  EXPECT_EQ(w.platform.output, "");
}

TEST_P(Control, ResetEmptiesStacksAndCounters) {
  World w;
  w.define("Remise", "\xF5 7 . 8");
  w.m.trace_flag = 1;
  w.platform.tick = 5000;
  w.run("1 2<3 4!");
  w.m.loop_depth = 3;
  w.run("9 Remise 6");
  // The reset inside the body empties the call stack: the '.' is ignored and the body's end
  // ends the line.
  EXPECT_EQ(w.s(), (V{7, 8}));
  EXPECT_EQ(w.m.call_depth, 0);
  EXPECT_EQ(w.m.m_depth, 0);
  EXPECT_EQ(w.m.loop_depth, 0);
  EXPECT_EQ(w.m.print_count, 0);
  EXPECT_EQ(w.m.timer_start, 5000u);
  EXPECT_EQ(w.m.trace_flag, 1);
  EXPECT_EQ(w.m.instruction_count, 4);  // 7, '.', 8 and the body's NUL, after the reset
}

TEST_P(Control, LineWithSectionMarkRunsFromIt) {
  World w;
  w.run("5 5 5\n");
  EXPECT_EQ(w.run("1 2 \xF5 3 !\n"), RunEnd::kEndOfText);
  EXPECT_EQ(w.s(), V{3});
  EXPECT_EQ(w.platform.output, "3 ");
  EXPECT_EQ(w.m.text_length, 6);
}

}  // namespace zabo::testing
