// The universal random generator of Marsaglia and Zaman (RANMAR), with fixed seeds so that every
// start of the program draws the same sequence.
#pragma once

#include <cstdint>

namespace zabo {

struct RanmarState {
  double lag_table[98];  // positions 1..97
  double carry;
  double carry_step;
  double carry_modulus;
  int32_t lag_i;
  int32_t lag_j;
  int32_t initialised;
};

void ranmar_init(RanmarState& state);
// The next number, from 0 to below 1 (exactly 1 on the rare draw the algorithm allows).
double ranmar_next(RanmarState& state);
// What R pushes for a draw u: 1 + floor(u * 2,000,000,000).
int64_t random_value_of(double u);

}  // namespace zabo
