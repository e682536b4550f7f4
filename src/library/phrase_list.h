// The listing of the phrase table, shown by `F` (declared with the stepper's outward calls) and
// after a library is loaded.
#pragma once

#include "machine/outward.h"
