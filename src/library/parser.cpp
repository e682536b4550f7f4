#include "library/parser.h"

namespace zabo {

int32_t parens_balanced(Context&, const char*) {
  return 1;
}
int32_t parse_definitions(Context&, const char*) {
  return 0;
}
void read_comment(const char*, char* out) {
  out[0] = 0;
}
bool name_starts_at(const char*, int&) {
  return false;
}

}  // namespace zabo
