/*
 * Checks ranmar_next on a zeroed state, the R instruction that pushes draws onto S through World,
 * and random_value_of.
 */
#include <gtest/gtest.h>

#include <vector>

#include "world.h"

namespace zabo::testing {

TEST(Ranmar, PublishedTest) {
  RanmarState state{};
  for (int i = 0; i < 20000; ++i) ranmar_next(state);
  std::vector<double> got;
  // Each draw times 16777216 (2^24) is expected to be a whole number, which lets the comparison of
  // doubles be exact.
  for (int i = 0; i < 6; ++i) got.push_back(ranmar_next(state) * 16777216.0);
  EXPECT_EQ(got, (std::vector<double>{6533892, 14220222, 7275067, 6172232, 8354498, 10633180}));
}

TEST(Ranmar, FirstDrawsOfTheInstruction) {
  World w;
  w.run("R R");
  EXPECT_EQ(w.s(), (std::vector<Value>{232782126, 1929693580}));
  // A reset does not restart the sequence, and a second program start draws the same numbers.
  w.run("\xF5 R");
  World again;
  again.run("R R R");
  EXPECT_EQ(again.s()[2], w.s()[0]);
}

TEST(Ranmar, ValueOfADraw) {
  // The three expectations fit floor(x × 2000000000) + 1: for 1 − 2^-24 the product is
  // 1999999880.8, floored to 1999999880, plus 1.
  EXPECT_EQ(random_value_of(0.0), 1);
  EXPECT_EQ(random_value_of(1.0 - 1.0 / 16777216.0), 1999999881);
  EXPECT_EQ(random_value_of(1.0), 2000000001);
}

TEST(Ranmar, DrawOnAFullStackIsLost) {
  World w;
  w.m.s_depth = kStackCapacity;
  EXPECT_EQ(w.run("R"), RunEnd::kStopped);
  EXPECT_EQ(w.platform.output, "Depassement de pile !! (100000)\n");
  // The overflow empties S, but the draw is spent: the next R pushes the second number of the
  // sequence seen in FirstDrawsOfTheInstruction.
  EXPECT_EQ(w.m.s_depth, 0);
  w.run("R");
  EXPECT_EQ(w.s(), std::vector<Value>{1929693580});
}

}  // namespace zabo::testing
