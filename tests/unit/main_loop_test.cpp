#include "frontend/main_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "machine/stack_display.h"
#include "temp_dir.h"
#include "world.h"

namespace zabo::testing {

namespace {

const std::string kStart = std::string(kBanner) + ":- ";

struct Session {
  World w;
  int status = -1;

  explicit Session(std::string input) {
    w.platform.input = std::move(input);
    status = main_loop(w.ctx);
  }
  const std::string& output() const { return w.platform.output; }
};

struct TranscriptCase {
  const char* what;
  std::string input;
  std::string output;  // after the banner and the first prompt
  std::vector<Value> s;
};

}  // namespace

TEST(MainLoop, StartsWithTitleBannerAndPrompt) {
  Session session("");
  EXPECT_EQ(session.status, 0);
  EXPECT_EQ(session.output(), kStart);
  EXPECT_EQ(session.w.platform.title.rfind("ZABO++ 1.0.10", 0), 0u);
  // Banner in green, then yellow set, then the default re-applied after the prompt.
  EXPECT_EQ(session.w.platform.attributes, (std::vector<int32_t>{10, 14, 14}));
  EXPECT_EQ(session.w.platform.colour_at(0), 10);
  EXPECT_EQ(session.w.platform.colour_at(std::strlen(kBanner)), 14);
  EXPECT_EQ(session.w.platform.installs, 2);
}

TEST(MainLoop, Transcripts) {
  const TranscriptCase cases[] = {
      {"the worked example", "2 3 + !\n", "5 \n:- ", {5}},
      {"an empty line prints nothing", "\n", ":- ", {}},
      {"a line without its newline at the end of input", "4 !", "4 \n:- ", {4}},
      {"a definition line runs nothing", "Ab 1 !. 2 !\n", ":- ", {}},
      {"a definition then a call on the next line", "Ab 7 !.\nAb\n", ":- 7 \n:- ", {7}},
      {"definitions, a section mark, instructions", "1 Ab 7.\xF5 Ab Ab + !\n", "14 \n:- ", {14}},
      {"text before a section mark is ignored", "1 2\xF5 3 !\n", "3 \n:- ", {3}},
      {"a line of a section mark alone empties the stacks", "1 2 <\n\xF5\n", ":- :- ", {}},
      {"the stack carries over from line to line", "1\n2\n+ !\n", ":- :- 3 \n:- ", {3}},
      {"unbalanced parentheses drop the line", "Ab 1.((1)\n", "Verifier les (..)\n:- ", {}},
      {"a line that would run is dropped whole", "5 6 ( !\n", "Verifier les (..)\n:- ", {}},
      {"an unknown name runs nothing", "Xy 3\n", ":- ", {3}},
  };
  for (const TranscriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    Session session(c.input);
    EXPECT_EQ(session.status, 0);
    EXPECT_EQ(session.output(), kStart + c.output);
    EXPECT_EQ(session.w.s(), c.s);
  }
}

TEST(MainLoop, TextRegisterStartsAtTheSectionMark) {
  Session session("Ab 1. \xF5 2\n");
  const char* buffer = session.w.m.program_buffer.data();
  EXPECT_EQ(session.w.m.text_register, buffer + 6);
  EXPECT_EQ(session.w.m.text_length, 4);  // the mark, blank, 2 and the newline
  Session plain("1 2\n");
  EXPECT_EQ(plain.w.m.text_register, plain.w.m.program_buffer.data());
  EXPECT_EQ(plain.w.m.text_length, 4);
}

TEST(MainLoop, LongLinesAreReadInPiecesOfNineHundredNinetySeven) {
  // 997 blanks fill the first piece; the rest is a line of its own with its own prompt.
  Session session(std::string(997, ' ') + "5 !\n");
  EXPECT_EQ(session.output(), kStart + ":- 5 \n:- ");
  // A number cut at the edge of a piece becomes two numbers.
  Session cut(std::string(995, ' ') + "1234 ? X\n");
  EXPECT_EQ(cut.w.s(), (std::vector<Value>{12}));
}

TEST(MainLoop, QuitEndsAtOnceWithStatusZero) {
  Session session("1 ! Q 2 !\n3 !\n");
  EXPECT_EQ(session.status, 0);
  EXPECT_EQ(session.output(), kStart + "1 ");
}

TEST(MainLoop, TraceShowsTheStacksAndColoursThePrompt) {
  Session session("D\n1 2\nAb 1.\nD\n");
  std::string expected = kStart + "S = {} \n:- S = {1 2 } \n:- :- :- ";
  ASSERT_EQ(session.output(), expected);
  const RecordingPlatform& p = session.w.platform;
  std::size_t second_prompt = expected.find(":- ", kStart.size());
  EXPECT_EQ(p.colour_at(kStart.size() - 3), 14);  // trace off: the current colour
  EXPECT_EQ(p.colour_at(second_prompt), 10);
  EXPECT_EQ(p.colour_at(second_prompt + 3), 11);  // the stack display
  // After trace is switched off the prompt takes the current colour again.
  EXPECT_EQ(p.colour_at(expected.size() - 3), 14);
  EXPECT_EQ(session.w.colours.current_colour, 14);
}

TEST(MainLoop, SlowRunsReportTheirTime) {
  World w;
  w.platform.input = "\n1\nAb 1.\n\n";
  // Readings after each read and after each run; a definition line is read but never timed.
  w.platform.seconds = {100, 113, 200, 212, 300, 400, 390, 500};
  EXPECT_EQ(main_loop(w.ctx), 0);
  EXPECT_EQ(w.platform.output, kStart + "-- Temps : 13 sec.\n:- :- :- :- ");
}

TEST(MainLoop, InterruptAtThePromptShowsAndLeavesTheNextRunWhole) {
  World w;
  w.platform.input = "1 ! 2 ! 3 !\n4 !\n";
  w.platform.interrupt_next_reads = 1;
  EXPECT_EQ(main_loop(w.ctx), 0);
  std::string message = "Arret de la machine ...\n";
  // The interrupt dropped what was typed; the line typed after it runs to its end.
  EXPECT_EQ(w.platform.output, kStart + message + "1 2 3 \n:- 4 \n:- ");
  std::size_t at = w.platform.output.find(message);
  EXPECT_EQ(w.platform.colour_at(at), kColourRed);
  EXPECT_EQ(w.platform.colour_at(at + message.size()), kColourYellow);
  EXPECT_EQ(w.s(), (std::vector<Value>{1, 2, 3, 4}));
  // Two per cycle (three prompts) and two more when the interrupt was reported.
  EXPECT_EQ(w.platform.installs, 8);
}

TEST(MainLoop, EndOfInputAtATerminalWarnsOnceOfTypedPhrasesNotSaved) {
  TempDir dir;
  {
    std::ofstream library("bib.txt");
    library << "Lu 1.\tlu\nLv 2.\n";
  }
  const std::string one =
      "1 phrase tapee n'est pas enregistree (S l'enregistre) ; "
      "Ctrl-D encore pour quitter\n:- ";
  const std::string two =
      "2 phrases tapees ne sont pas enregistrees (S les enregistre) ; "
      "Ctrl-D encore pour quitter\n:- ";
  struct Case {
    const char* what;
    std::string input;
    bool terminal;
    std::string warning;  // after the last prompt of the input, before the program ends
  } cases[] = {
      {"one phrase", "Ab 1.\n", true, one},
      {"a phrase typed twice counts once", "Ab 1. Cd 2.\nAb 3.\n", true, two},
      {"nothing typed", "1 2 +\n", true, ""},
      {"through a pipe", "Ab 1.\n", false, ""},
      {"saved", "Ab 1.\nS\nsaved\n", true, ""},
      {"typed again after the save", "Ab 1.\nS\nsaved\nCd 2.\n", true, one},
      {"only loaded", "L\nbib\n", true, ""},
      {"loaded over a typed one", "Lu 5.\nL\nbib\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.platform.terminal = c.terminal;
    w.platform.input = c.input;
    EXPECT_EQ(main_loop(w.ctx), 0);
    const std::string& out = w.platform.output;
    ASSERT_TRUE(out.ends_with(":- " + c.warning)) << out;
    // A second end of input leaves, whatever is still not saved.
    EXPECT_EQ(out.find("Ctrl-D encore"), out.rfind("Ctrl-D encore"));
  }
}

TEST(MainLoop, TheStacksGoBesideEveryPromptWhenThePlatformHasRoom) {
  World w;
  w.platform.status_columns = 40;
  w.platform.input = "1 2\n3\n";
  EXPECT_EQ(main_loop(w.ctx), 0);
  EXPECT_EQ(w.platform.statuses, (std::vector<std::string>{"S 0", "S 2: 2 1", "S 3: 3 2 1"}));
  // Nothing of it is written: it is the platform's to draw.
  EXPECT_EQ(w.platform.output, kStart + ":- :- ");
}

TEST(StackSummary, MostRecentFirstCutToTheWidth) {
  struct Case {
    std::vector<Value> s, m;
    std::size_t width;
    std::string summary;
  } cases[] = {
      {{}, {}, 40, "S 0"},
      {{2, 5, 7}, {9}, 40, "S 3: 7 5 2 | M 1: 9"},
      {{-3}, {}, 40, "S 1: -3"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, 14, "S 9: 9 8 7 .."},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {4, 5}, 30, "S 9: 9 8 7 6 5 4 .. | M 2: 5 4"},
      {{0xF57B3C4D41}, {}, 40, "S 1: 'A'"},
      {{123456789}, {}, 7, "S 1: .."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    World w;
    for (Value v : c.s) w.m.s_stack[++w.m.s_depth] = v;
    for (Value v : c.m) w.m.m_stack[w.m.m_depth++] = v;
    std::string summary = stack_summary(w.m, c.width);
    EXPECT_EQ(summary, c.summary);
    EXPECT_LE(summary.size(), c.width);
  }
}

TEST(MainLoop, FailedHandlerInstallsAreNotReportedByTheCycle) {
  World w;
  w.platform.input = "1 !\n";
  w.platform.install_ok = false;
  EXPECT_EQ(main_loop(w.ctx), 0);
  EXPECT_EQ(w.platform.output, kStart + "1 \n:- ");
}

}  // namespace zabo::testing
