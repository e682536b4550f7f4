#include "console/main_loop.h"

namespace zabo {

int main_loop(Context&) {
  return 0;
}

}  // namespace zabo
