// The stepper: the scan, literals, names, the & form, ignored bytes, counting and the end of text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runners.h"
#include "temp_dir.h"
#include "world.h"

namespace zabo::testing {

// Every table here runs on each runner.
ZABO_ON_EVERY_RUNNER(Stepper);

using V = std::vector<Value>;
constexpr Value kMax = std::numeric_limits<Value>::max();

TEST_P(Stepper, CarrePhraseRunsInFiveSteps) {
  World w;
  w.define("Carre", "=*.");
  Position cursor = w.load_line("3 Carre !\n");
  std::vector<int64_t> counts;
  int steps = 0;
  while (*cursor) {
    machine_step(w.ctx, cursor);
    counts.push_back(w.m.instruction_count);
    ++steps;
    if (steps == 1) {
      EXPECT_EQ(w.s(), (V{3, 3}));
    }
  }
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(counts, (std::vector<int64_t>{3, 4, 5, 6, 7}));
  EXPECT_EQ(w.platform.output, "9 ");
  EXPECT_EQ(w.s(), V{9});
  EXPECT_EQ(w.m.call_depth, 0);
}

TEST_P(Stepper, WorkedExampleOfThePrompt) {
  World w;
  EXPECT_EQ(w.run("2 3 + !\n"), RunEnd::kEndOfText);
  EXPECT_EQ(w.platform.output, "5 ");
  EXPECT_EQ(w.m.instruction_count, 5);
  EXPECT_EQ(w.m.print_count, 1);
  EXPECT_EQ(w.s(), V{5});
}

TEST_P(Stepper, CountsWhatItShould) {
  struct Case {
    const char* text;
    int64_t count;
    V stack;
  } cases[] = {
      {"   \n", 1, {}},           // only the NUL
      {"12abc", 1, {12}},         // ignored bytes are not counted; the NUL after
      {"12abc\n", 2, {12}},       //   an ignored byte ends the step uncounted
      {"\"1 2 ( 3\" 4", 2, {4}},  // a string is skipped whole
      {"1 \"2 3", 2, {1}},        // an unclosed string hides the rest
      {"Rx 5", 2, {5}},           // an unknown name runs nothing
      {"Xy7", 2, {7}},            // a digit right after an unknown name is a literal
      {"OO", 2, {1, 2}},          // O counts itself
      {"1 2 O", 3, {1, 2, 3}},
      {"1234567890123456789012345", 2, {kMax}},  // saturates
      {"9223372036854775807 9223372036854775808", 3, {kMax, kMax}},
      {"922337203685477580 9223372036854775799", 3, {922337203685477580, 9223372036854775799}},
  };
  for (const Case& c : cases) {
    World w;
    w.run(c.text);
    EXPECT_EQ(w.m.instruction_count, c.count) << c.text;
    EXPECT_EQ(w.s(), c.stack) << c.text;
  }
}

TEST_P(Stepper, ByteAfterStringOrUnknownNameSkipsSomeTests) {
  World w;
  // After an unknown name a string's opening quote is ignored: the text up to the closing quote
  // runs, and that quote opens a string that hides the rest.
  w.run("Zz\"1 2\" 3 4");
  EXPECT_EQ(w.s(), (V{1, 2}));
  // Two strings in a row: the second quote is ignored, so the text between runs.
  World w2;
  w2.run("\"a\"\"5\"6");
  EXPECT_EQ(w2.s(), (V{5}));
  // A capital right after an unknown 64-letter name is dispatched, not taken as a name start.
  World w3;
  std::string name = "Ab" + std::string(62, 'c');  // 64 letters
  w3.run(name + "Rx");
  EXPECT_EQ(w3.s().size(), 1u);  // R ran
  EXPECT_EQ(w3.m.instruction_count, 1);
}

TEST_P(Stepper, LongNamesAreCutAt64) {
  World w;
  std::string name64 = "Ab" + std::string(62, 'c');
  w.define(name64, "7.");
  w.run(name64 + "cccccc !");  // 70 letters: the 64 first call the phrase, the rest is ignored
  EXPECT_EQ(w.s(), V{7});
  EXPECT_EQ(w.platform.output, "7 ");
}

TEST_P(Stepper, UnknownNameInTraceModeIsReported) {
  World w;
  w.m.trace_flag = 1;
  w.run("Inconnu 1");
  EXPECT_EQ(w.platform.output, "Phrase inconnue : Inconnu\n");
  EXPECT_EQ(w.s(), V{1});
}

TEST_P(Stepper, AmpersandForm) {
  World w;
  w.define("Un", "1.");
  w.define("Deux", "2.");
  w.run("& Deux &Trois");
  EXPECT_EQ(w.s(), (V{2, 0}));
  EXPECT_EQ(w.platform.output, "* phrase inconnue : Trois\n");
  EXPECT_EQ(w.m.instruction_count, 0);  // the form is not counted and the line ends on its NUL

  World w2;
  EXPECT_EQ(w2.run("1 & 2 3"), RunEnd::kEndOfText);
  EXPECT_EQ(w2.platform.output, "*** '&' doit etre suivi d'un nom..\n");
  EXPECT_EQ(w2.s(), V{1});
}

TEST_P(Stepper, EndOfPhraseBodyEndsTheLine) {
  World w;
  w.define("Sans", "5");
  EXPECT_EQ(w.run("Sans 6 !"), RunEnd::kEndOfText);
  EXPECT_EQ(w.s(), V{5});
  EXPECT_EQ(w.m.call_depth, 1);
}

TEST_P(Stepper, StackOverflowEmptiesS) {
  World w;
  w.m.s_depth = kStackCapacity;
  EXPECT_EQ(w.run("5 6"), RunEnd::kStopped);
  EXPECT_EQ(w.platform.output, "Depassement de pile !! (100000)\n");
  EXPECT_EQ(w.s(), V{6});  // the step goes on after the overflow
  EXPECT_EQ(w.m.stop_flag, 1);

  World w2;
  EXPECT_EQ(w2.run("1(1)"), RunEnd::kStopped);  // the overflow empties S, so the loop ends
  EXPECT_EQ(w2.platform.output, "Depassement de pile !! (100000)\n");
  EXPECT_EQ(w2.m.s_depth, 0);
  EXPECT_EQ(w2.m.loop_depth, 0);
}

TEST_P(Stepper, EndlessRecursionStopsOnceAtTheCallStackLimit) {
  World w;
  w.define("Boucle", "Boucle.");
  EXPECT_EQ(w.run("Boucle"), RunEnd::kStopped);
  EXPECT_EQ(w.platform.output, "Depassement de la pile phrase !! (100000)\n");
  EXPECT_EQ(w.m.call_depth, kStackCapacity);
  EXPECT_EQ(w.m.loop_save_depth, kStackCapacity);
}

TEST_P(Stepper, StackPersistsAcrossLines) {
  World w;
  w.run("1 2\n");
  w.run("+\n");
  EXPECT_EQ(w.s(), V{3});
  w.run("1054334537025 !\n");  // 0xF57B3C4D41 is the char value of A
  EXPECT_EQ(w.platform.output, "A");
}

TEST_P(Stepper, StaleReturnPositionAfterHaltInPhrase) {
  World w;
  w.define("Arret", "1 $ 2.");
  w.run("Arret 3\n");
  EXPECT_EQ(w.s(), V{1});
  EXPECT_EQ(w.m.call_depth, 1);
  EXPECT_STREQ(w.phrases.phrases[0].body, "1 $ 2.");
  // A later '.' returns to the position after the name in the buffer, which now holds this line.
  w.run(". 4 5 6 7 8\n");
  EXPECT_EQ(w.m.call_depth, 0);
  EXPECT_EQ(w.s(), (V{1, 6, 7, 8}));  // resumes at offset 5, where "Arret" ended
}

}  // namespace zabo::testing

namespace zabo::testing {

// A capital right after an unknown name is an instruction only while that name is unknown: when
// a library loaded inside the loop makes the 64-letter name known, the next pass returns from it
// onto "Cc", which now starts a name. Cc leaves a 5 on M at each call.
TEST_P(Stepper, CapitalAfterANameFollowsTheNameAsKnownNow) {
  const std::string long_name = "A" + std::string(63, 'b');
  const std::string line = "2(" + long_name + "Cc L 1-)\n";
  struct Case {
    const char* what;
    bool known_from_start;
    V m;
  };
  const Case cases[] = {
      {"made known by L in the first pass", false, {5}},
      {"known from the start", true, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file("long.txt", long_name + " 1X.\n");
    World w;
    w.define("Cc", "5<.");
    if (c.known_from_start) w.define(long_name, "1X.");
    w.platform.give_input("long\nlong\n");
    w.run(line);
    EXPECT_EQ(w.mstack(), c.m);
  }
}

}  // namespace zabo::testing
