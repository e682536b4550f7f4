#include "library/text_files.h"

namespace zabo {

void prompt_file_name(Context&, const char*, const char*, bool, char* out) {
  out[0] = 0;
}
LoadedText load_text_file(Context&, const char*, FileMode) {
  return {nullptr, 0};
}
void release_text(LoadedText& text) {
  text = {nullptr, 0};
}

}  // namespace zabo
