// Input meant to break the machine: positions left stale by earlier lines, texts that rewrite
// themselves, every limit reached, and files that are not what a library should be. Run under
// the sanitizers, these also show that nothing is read or written outside the fixed storage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/main_loop.h"
#include "library/commands.h"
#include "runners.h"
#include "temp_dir.h"
#include "world.h"

namespace zabo::testing {

// Suites that run on each runner (instantiated with the instruction tables).
ZABO_ALSO_ON_EVERY_RUNNER(TextRegister);
ZABO_ALSO_ON_EVERY_RUNNER(Input);

using V = std::vector<Value>;

TEST(StalePositions, LoopEndJumpsBehindTheEndOfAShorterLine) {
  World w;
  w.run("                    1( $ )\n");  // ends inside its loop; the ( is at offset 21
  EXPECT_EQ(w.m.loop_depth, 1);
  // The ) of a shorter line jumps to offset 22, behind this line's NUL, where the old line's
  // bytes still are: its $ ends the run.
  EXPECT_EQ(w.run("1)\n"), RunEnd::kEndOfText);
  EXPECT_EQ(w.s(), (V{1, 1}));
  EXPECT_EQ(w.m.loop_depth, 1);
  w.run("\xF5");
  EXPECT_EQ(w.m.loop_depth, 0);
}

TEST(StalePositions, ReturnIntoABodyRedefinedShorter) {
  World w;
  w.define("Aa", "Bb 7 8 9.");
  w.define("Bb", "$.");
  w.run("Aa\n");
  EXPECT_EQ(w.m.call_depth, 2);
  w.define("Aa", "1.");  // the return position into Aa's body now stands on its NUL padding
  EXPECT_EQ(w.run(".\n"), RunEnd::kEndOfText);
  EXPECT_EQ(w.m.call_depth, 1);
  EXPECT_EQ(w.s(), V{});
  // The last return goes back into the program buffer just after "Aa", inside this line.
  w.run(". 4 5\n");
  EXPECT_EQ(w.m.call_depth, 0);
  EXPECT_EQ(w.s(), (V{4, 5}));
}

TEST(StalePositions, ProgramLoadedOverALineLeftInsideALoop) {
  TempDir dir;
  write_file("prog.txt", "2 3\n");
  World w;
  w.run("                    1( $ )\n");
  w.platform.input = "prog\n";
  w.run("P\n");  // replaces the buffer; the reset of the program closes the loop
  EXPECT_EQ(w.s(), (V{2, 3}));
  EXPECT_EQ(w.m.loop_depth, 0);
  w.run("1( $ )\n");
  w.platform.input = "prog\n";
  w.m.loop_depth = 1;
  w.m.loop_stack[1] = w.m.program_buffer.data() + 2;  // a loop left open at offset 2
  w.run("X X X )\n");                                 // top 0 after the drops: closes it
  EXPECT_EQ(w.m.loop_depth, 0);
}

TEST_P(TextRegister, FirstAndLastPositions) {
  World w;
  w.run("1: 6:\n");  // position 6 is the line's newline
  EXPECT_EQ(w.s(), (V{char_value_of('1'), char_value_of('\n')}));
  World w2;
  // Reads the blank at 3, writes it over the newline at 12, then over the 3 at position 1.
  w2.run("3: 12\\ X 1\\\n");
  EXPECT_EQ(w2.m.text_length, 12);
  EXPECT_EQ(w2.s(), (V{char_value_of(' '), 1}));
  EXPECT_EQ(std::string(w2.m.program_buffer.data()), " : 12\\ X 1\\ ");
}

TEST(Limits, HundredThousandNestedLoops) {
  World w;
  std::string text = "1" + std::string(kStackCapacity, '(') + "(2";
  EXPECT_EQ(w.run(text), RunEnd::kStopped);
  EXPECT_EQ(w.platform.output, "Depassement de la pile boucle !! (100000)\n");
  EXPECT_EQ(w.m.loop_depth, kStackCapacity);
  EXPECT_EQ(w.s(), V{1});
  // Every open loop closes again when the top falls to 0.
  EXPECT_EQ(w.run("0" + std::string(kStackCapacity, ')')), RunEnd::kEndOfText);
  EXPECT_EQ(w.m.loop_depth, 0);
}

TEST(Limits, BothStacksFullEachOverflowOncePerLine) {
  World w;
  for (int i = 0; i < kStackCapacity; ++i) {
    w.m.s_stack[++w.m.s_depth] = i;
    w.m.m_stack[w.m.m_depth++] = i;
  }
  EXPECT_EQ(w.run("<<<"), RunEnd::kStopped);
  EXPECT_EQ(w.platform.output, "Depassement de memoire !! (100000)\n");
  EXPECT_EQ(w.m.s_depth, kStackCapacity - 1);
  EXPECT_EQ(w.m.m_depth, 0);
  w.platform.clear();
  EXPECT_EQ(w.run("1"), RunEnd::kEndOfText);  // 99999 values: room for one more
  EXPECT_EQ(w.platform.output, "");
  // One step of literals: the first overflows and empties S, the others find room.
  EXPECT_EQ(w.run("2 3 4"), RunEnd::kStopped);
  EXPECT_EQ(w.platform.output, "Depassement de pile !! (100000)\n");
  EXPECT_EQ(w.s(), (V{3, 4}));
}

TEST(Limits, ATableOfOneHundredPhrasesAndOneMoreAtThePrompt) {
  World w;
  std::string input;
  for (int i = 0; i < kPhraseCapacity + 1; ++i) {
    input += "P" + std::string(1, 'a' + i % 26) + std::string(1, 'a' + i / 26) + " " +
             std::to_string(i) + ".\n";
  }
  input += "Pbd Pvd ?\n";  // the 80th and the 100th
  w.platform.input = input;
  main_loop(w.ctx);
  EXPECT_EQ(w.phrases.phrase_count, kPhraseCapacity);
  EXPECT_NE(w.platform.output.find("Table des phrases pleine : Pwd\n"), std::string::npos);
  EXPECT_NE(w.platform.output.find("S = {79 99 } \n"), std::string::npos);
}

TEST_P(Input, NulBytesInALineEndItsText) {
  World w;
  w.platform.input = std::string("1 2\0 3 4\n5 !\n", 13);
  main_loop(w.ctx);
  EXPECT_EQ(w.s(), (V{1, 2, 5}));
}

TEST_P(Input, EndOfInputInsideAQuestionOrThePager) {
  TempDir dir;
  World w;
  w.platform.data_dir = ZABO_SOURCE_DATADIR;
  w.platform.input = "S\nzali";  // the answer is cut by the end of the input
  main_loop(w.ctx);
  EXPECT_TRUE(std::filesystem::exists("zali.txt"));
  World w2;
  w2.platform.data_dir = ZABO_SOURCE_DATADIR;
  w2.platform.input = "H 7\n";  // the pager's first pause finds no key: it stops
  EXPECT_EQ(main_loop(w2.ctx), 0);
  EXPECT_NE(w2.platform.output.find("./. (esc:stop)\n"), std::string::npos);
  EXPECT_EQ(w2.s(), V{7});
}

// Library files that are not what a library should be load without harm: what definitions
// they hold are taken, their section (if any) runs, and nothing else happens.
TEST(HostileLibraries, LoadWithoutHarm) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t phrases;
    V stack;
  } cases[] = {
      {"empty", "", 0, {}},
      {"binary", std::string("\x01\x02\x00\x7f\x80\xfe", 6), 0, {}},
      {"unbalanced", "Un 1. Deux (2.\n\xA7 5", 0, {5}},
      {"no final line end", "Un 1.", 1, {}},
      {"unclosed string", "Un \"1. Deux 2.", 0, {}},
      {"unclosed comment", "Un 1. \"comment Deux 2.\nTrois 3.", 1, {}},
      {"0xFF ends the text", "Un 1.\xFF Deux 2.", 1, {}},
      {"group left open", "Un 1. Deux (2. )", 1, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file("lib.txt", c.bytes);
    World w;
    w.platform.input = "lib\n";
    w.run("L\n");
    EXPECT_EQ(w.phrases.phrase_count, c.phrases) << c.what;
    EXPECT_EQ(w.s(), c.stack) << c.what;
  }
}

}  // namespace zabo::testing
