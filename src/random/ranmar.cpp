/*
 * Fills a 97-entry lag table from fixed seeds, then draws each number as a lagged difference minus
 * a stepping carry, both kept modulo 1.
 */
#include "random/ranmar.h"

namespace zabo {

void ranmar_init(RanmarState& state) {
  // The four seeds that the published seeding rule derives from the pair 1802, 9373.
  int32_t i = 12, j = 34, k = 56, l = 78;
  for (int n = 1; n <= 97; ++n) {
    // Each entry gets 24 bits, one per round, as t halves from 0.5, so it is a multiple of 2^-24
    // below 1.
    double s = 0.0, t = 0.5;
    for (int round = 0; round < 24; ++round) {
      int32_t m = (((i * j) % 179) * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t *= 0.5;
    }
    state.lag_table[n] = s;
  }
  state.carry = 362436.0 / 16777216.0;
  state.carry_step = 7654321.0 / 16777216.0;
  state.carry_modulus = 16777213.0 / 16777216.0;
  state.lag_i = 97;
  state.lag_j = 33;
  state.initialised = 1;
}

double ranmar_next(RanmarState& state) {
  if (!state.initialised) ranmar_init(state);
  double x = state.lag_table[state.lag_i] - state.lag_table[state.lag_j];
  if (x <= 0.0) x += 1.0;
  state.lag_table[state.lag_i] = x;
  // Both lags step down together and wrap from 1 to 97, so they stay 64 positions apart.
  if (--state.lag_i == 0) state.lag_i = 97;
  if (--state.lag_j == 0) state.lag_j = 97;
  state.carry -= state.carry_step;
  if (state.carry < 0.0) state.carry += state.carry_modulus;
  x -= state.carry;
  if (x < 0.0) x += 1.0;
  return x;
}

int64_t random_value_of(double u) {
  // Exact in double precision: u is a multiple of 2^-24 below 2.
  int32_t scaled = static_cast<int32_t>(u * -2000000000.0);
  return static_cast<int64_t>(1 - static_cast<int64_t>(scaled));
}

}  // namespace zabo
