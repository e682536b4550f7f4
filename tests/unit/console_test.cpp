// Colours, the stack display and the phrase list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/phrase_list.h"
#include "machine/stack_display.h"
#include "world.h"

namespace zabo::testing {

using Attrs = std::vector<int32_t>;

// A colour is kept only through colour_mask (15), and set_colour returns the colour it leaves
// showing.
TEST(SetColour, Rules) {
  World w;
  EXPECT_EQ(w.colours.default_colour, 14);
  EXPECT_EQ(w.colours.current_colour, 14);
  EXPECT_EQ(w.colours.colour_mask, 15);
  // Asking for the current colour (14) records no console call.
  EXPECT_EQ(set_colour(w.ctx, 14), 14);  // already showing: no console call
  EXPECT_EQ(w.platform.attributes, Attrs{});
  EXPECT_EQ(set_colour(w.ctx, 0), 14);  // 0 re-applies the default
  EXPECT_EQ(w.platform.attributes, Attrs{14});
  // 26 & 15 = 10, so 10 is both shown and returned.
  EXPECT_EQ(set_colour(w.ctx, 26), 10);  // masked
  EXPECT_EQ(w.platform.attributes, (Attrs{14, 10}));
  EXPECT_EQ(w.colours.current_colour, 10);
}

// Each quote mark toggles between the given colour and the default 14 and is itself not printed.
TEST(PrintColoured, QuotedPartsInTheQuoteColour) {
  World w;
  print_coloured(w.ctx, "x 'y' z", kColourGreen);
  EXPECT_EQ(w.platform.output, "x y z");
  EXPECT_EQ(w.platform.attributes, (Attrs{10, 14}));
  EXPECT_EQ(w.platform.colour_at(1), 14);
  EXPECT_EQ(w.platform.colour_at(2), 10);
  EXPECT_EQ(w.platform.colour_at(3), 14);
  // Printing leaves colour_mask as it was.
  EXPECT_EQ(w.colours.colour_mask, 15);

  World w2;
  print_coloured(w2.ctx, "it's", kColourGreen);  // an apostrophe toggles too
  EXPECT_EQ(w2.platform.output, "its");
  EXPECT_EQ(w2.platform.colour_at(1), 14);
  EXPECT_EQ(w2.platform.colour_at(2), 10);
  EXPECT_EQ(w2.colours.current_colour, 14);

  // With no quote mark, no colour is ever set, because 14 is already showing.
  World w3;
  print_coloured(w3.ctx, "plain text", kColourGreen);
  EXPECT_EQ(w3.platform.output, "plain text");
  EXPECT_EQ(w3.platform.attributes, Attrs{});
}

// The M part appears only when M holds values, and character values are shown as their byte.
TEST(ShowStacks, Layouts) {
  struct Case {
    std::vector<Value> m, s;
    std::string line;
  } cases[] = {
      {{}, {}, "S = {} \n"},
      {{}, {1, 2, 3}, "S = {1 2 3 } \n"},
      {{7}, {char_value_of('o'), char_value_of('k'), 5}, "M = {7 } S = {ok5 } \n"},
      {{}, {-4, char_value_of(0)}, std::string("S = {-4 \0} \n", 12)},
  };
  for (const Case& c : cases) {
    World w;
    // M fills from index 0 with post-increment, while S fills from index 1 with pre-increment.
    for (Value v : c.m) w.m.m_stack[w.m.m_depth++] = v;
    for (Value v : c.s) w.m.s_stack[++w.m.s_depth] = v;
    // The display switches to 11 and then back to the default 14, not to this 10.
    w.colours.current_colour = 10;
    show_stacks(w.ctx);
    EXPECT_EQ(w.platform.output, c.line);
    EXPECT_EQ(w.platform.attributes, (Attrs{11, 14}));
    EXPECT_EQ(w.platform.colour_at(0), 11);
  }
}

// An empty table prints only the newline.
TEST(PhraseList, Layout) {
  World w;
  phrase_list(w.ctx);
  EXPECT_EQ(w.platform.output, "\n");
  w.platform.clear();
  w.define("Puissance", "=1-(<#=>*#1-)X.", "\"a b -- a^b\"");
  // The name is right-aligned in 20 columns and cut at 20 letters, and the third define argument
  // is not printed.
  w.define("Unnomdeplusdevingtlettres", "1.");
  phrase_list(w.ctx);
  EXPECT_EQ(w.platform.output,
            "[1]            Puissance\t\t=1-(<#=>*#1-)X.\n"
            "[2] Unnomdeplusdevingtle\t\t1.\n"
            "\n");
  EXPECT_EQ(w.platform.attributes, (Attrs{10, 14, 10, 14}));
  // The second tab already shows in green.
  EXPECT_EQ(w.platform.colour_at(std::string("[1]            Puissance\t").size()), 10);
}

}  // namespace zabo::testing
