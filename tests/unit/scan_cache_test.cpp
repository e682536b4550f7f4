// The byte stepper remembers what a name resolves to and where a skipped loop closes, and the
// decoded form remembers what every position means. Each case here changes what the text or the
// phrase table says at a position a runner has already seen, and checks that the next visit
// sees the change, as a fresh scan of the bytes would.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runners.h"
#include "temp_dir.h"
#include "world.h"

namespace zabo::testing {

namespace {

using V = std::vector<Value>;

// The char value of the byte NUL, written as a literal.
const std::string kNulChar = std::to_string(char_value_of(0));

std::string letters(char first, int n) {
  return first + std::string(static_cast<std::size_t>(n - 1), 'a');
}

struct Step {
  std::string define_name;  // when set: define this phrase with `text` as its body
  std::string text;         // otherwise: run `text` as a line
};

Step line(std::string text) {
  return {"", std::move(text)};
}
Step define(std::string name, std::string body) {
  return {std::move(name), std::move(body)};
}

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::pair<std::string, std::string>> files;  // in the current directory
  std::string input;                                       // answers to L and P
  V s, m;
  const char* output = nullptr;  // checked when set
};

}  // namespace

TEST(ScanCache, SeesEveryChangeOfTheTextsAndPhrases) {
  // Phrases record their calls by moving a number onto M, out of the way of the loop counters.
  const std::vector<Step> aa_ab = {define("Aa", "7<."), define("Ab", "8<.")};
  auto with = [](std::vector<Step> first, std::vector<Step> then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  };
  const std::string name63 = letters('N', 63), name64 = letters('M', 64);
  // 64 letters make the longest name; the 65th, N, is the newline instruction.
  const std::string run70 = letters('K', 64) + "Naaaaa";

  const Case cases[] = {
      {"\\ renames the called name inside a running loop",
       with(aa_ab, {line("\"b\"3(Aa 2:7\\XX1-)")}),
       {},
       "",
       {0},
       {7, 8, 8}},
      {"\\ lengthens a name by writing over the blank after it",
       {define("Ab", "7<."), define("Abc", "8<."), line("\"c\"3(Ab 2:8\\XX1-)")},
       {},
       "",
       {0},
       {7, 8, 8}},
      {"\\ writes a ) inside a skipped loop body: the group now closes there",
       {line("\")\"3(=< 0( X0)X 2:11\\XX 1-)")},
       {},
       "",
       {1},
       {3, 2}},
      {"\\ writes a NUL into a name: the shorter name is called and the text ends there",
       {define("Ab", "7<."), define("Abc", "8<."), line("3(Abc " + kNulChar + " 5\\XX 1-)")},
       {},
       "",
       {2},
       {8, 7}},
      {"\\ writes a NUL inside a skipped loop body: the group no longer closes",
       {line("3(=< 0( 7)X " + kNulChar + " 8\\XX 1-)")},
       {},
       "",
       {2, 0},
       {3, 2},
       "Il manque un ')'\n"},
      {"L defines a name that was unknown, inside a running loop",
       {line("2(Aa L 1-)")},
       {{"lib.txt", "Aa 8<.\n"}},
       "lib\nlib\n",
       {0},
       {8}},
      {"L redefines a phrase whose skipped loop closes elsewhere now",
       {define("Bb", "0(5)X6<."), line("2(Bb L 1-)")},
       {{"lib.txt", "Bb 0(55=<)X7<.\n"}},
       "lib\nlib\n",
       {0},
       {6, 7}},
      {"P loads a program with another name where a name was resolved",
       {define("Aa", "7."), define("Ab", "8."), line(" Aa P")},
       {{"prog.txt", "Ab\n"}},
       "prog\n",
       {8},
       {}},
      {"a name unknown, then defined at the prompt",
       {line("Aa"), define("Aa", "7<."), line("Aa")},
       {},
       "",
       {},
       {7}},
      {"a loop left open jumps back into the next line, where another name stands",
       with(aa_ab, {line("3(Aa $"), line("XXAb 1-)")}),
       {},
       "",
       {0},
       {7, 8, 8}},
      {"a phrase that ended the line returns into a later line, where another name stands",
       with(aa_ab, {define("Rr", "$."), line("XXXAa"), line("Rr"), line(".XXAb")}),
       {},
       "",
       {},
       {7, 8}},
      {"names of 63 and 64 letters are called; a run of 70 letters is a name of 64 and more",
       {define(name63, "1<."), define(name64, "2<."),
        line("2(" + name63 + " " + name64 + " " + run70 + " 1-)")},
       {},
       "",
       {0},
       {1, 2, 1, 2},
       "\n\n"},
  };
  // The stepper without its shortcuts must give the same, or the case itself would be wrong.
  for (const Runner& runner : kRunners) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(runner.name);
      TempDir dir;
      for (const auto& [name, bytes] : c.files) write_file(name, bytes);
      World w;
      w.platform.input = c.input;
      for (const Step& step : c.steps) {
        if (!step.define_name.empty()) {
          w.define(step.define_name, step.text.c_str());
        } else if (Position cursor = w.load_line(step.text); *cursor != 0) {
          runner.run(w.ctx, cursor, kEndlessLoopLimit);
        }
      }
      EXPECT_EQ(w.s(), c.s);
      EXPECT_EQ(w.mstack(), c.m);
      if (c.output) {
        EXPECT_EQ(w.platform.output, c.output);
      }
    }
  }
}

}  // namespace zabo::testing
