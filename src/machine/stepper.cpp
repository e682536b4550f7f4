#include "machine/stepper.h"

namespace zabo {

StepResult machine_step(Context&, Position&) {
  return StepResult::kDone;
}
RunEnd machine_run(Context&, Position&, int64_t) {
  return RunEnd::kEndOfText;
}
void push_value(Context&, Value) {}
Position find_loop_end(Context&, Position) {
  return nullptr;
}

}  // namespace zabo
