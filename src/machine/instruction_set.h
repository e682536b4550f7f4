// The instruction set as the stepper dispatches it: every byte that means something, with the
// label of the code that runs it (op_<label> in the stepper). Bytes that are not listed are
// ignored characters. Adding an instruction is one line here and one label in the stepper.
//
// Capitals that are instructions (C D F H ...) and the other capitals all start a phrase name
// when a small letter follows; their code tests that first.
#pragma once

// clang-format off
#define ZABO_INSTRUCTION_BYTES(ENTRY) \
  ENTRY(0x00, end_of_text)            \
  ENTRY('\t', blank)                  \
  ENTRY('\n', blank)                  \
  ENTRY('\v', blank)                  \
  ENTRY('\f', blank)                  \
  ENTRY('\r', blank)                  \
  ENTRY(' ', blank)                   \
  ENTRY('"', string)                  \
  ENTRY('&', phrase_number)           \
  ENTRY('0', literal)                 \
  ENTRY('1', literal)                 \
  ENTRY('2', literal)                 \
  ENTRY('3', literal)                 \
  ENTRY('4', literal)                 \
  ENTRY('5', literal)                 \
  ENTRY('6', literal)                 \
  ENTRY('7', literal)                 \
  ENTRY('8', literal)                 \
  ENTRY('9', literal)                 \
  ENTRY('A', other_capital)           \
  ENTRY('B', other_capital)           \
  ENTRY('C', C)                       \
  ENTRY('D', D)                       \
  ENTRY('E', other_capital)           \
  ENTRY('F', F)                       \
  ENTRY('G', other_capital)           \
  ENTRY('H', H)                       \
  ENTRY('I', I)                       \
  ENTRY('J', other_capital)           \
  ENTRY('K', other_capital)           \
  ENTRY('L', L)                       \
  ENTRY('M', other_capital)           \
  ENTRY('N', N)                       \
  ENTRY('O', O)                       \
  ENTRY('P', P)                       \
  ENTRY('Q', Q)                       \
  ENTRY('R', R)                       \
  ENTRY('S', S)                       \
  ENTRY('T', T)                       \
  ENTRY('U', other_capital)           \
  ENTRY('V', other_capital)           \
  ENTRY('W', other_capital)           \
  ENTRY('X', X)                       \
  ENTRY('Y', other_capital)           \
  ENTRY('Z', other_capital)           \
  ENTRY('|', drop)                    \
  ENTRY('(', loop)                    \
  ENTRY(')', loop_end)                \
  ENTRY('.', return)                  \
  ENTRY('@', call_number)             \
  ENTRY('$', halt)                    \
  ENTRY('^', withdrawn)               \
  ENTRY(0xF5, reset)                  \
  ENTRY('!', print)                   \
  ENTRY('#', swap)                    \
  ENTRY('+', add)                     \
  ENTRY('-', subtract)                \
  ENTRY('*', multiply)                \
  ENTRY('/', divide)                  \
  ENTRY('%', remainder)               \
  ENTRY('=', duplicate)               \
  ENTRY('<', to_m)                    \
  ENTRY('>', from_m)                  \
  ENTRY('?', show)                    \
  ENTRY(':', read_char)               \
  ENTRY('\\', write_char)
// clang-format on
