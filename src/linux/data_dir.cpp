#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "linux/linux_console.h"

namespace zabo {

namespace {

std::string executable_directory() {
  std::array<char, 4096> path{};
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  std::string exe(path.data(), static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string{} : exe.substr(0, slash);
}

std::string resolved(const char* path) {
  std::array<char, PATH_MAX> out{};
  return realpath(path, out.data()) != nullptr ? std::string(out.data()) : std::string{};
}

}  // namespace

std::string find_data_directory() {
  std::string exe_dir = executable_directory();
  if (exe_dir.empty()) return ZABO_INSTALL_DATADIR;
  // Run from its build tree, the program reads the files of the source tree it was built from.
  if (exe_dir == resolved(ZABO_BUILD_DIR)) return ZABO_SOURCE_DATADIR;
  // Anywhere else it is an installed program: bin/zabo beside share/zabo under its own prefix,
  // wherever that prefix was put, and nowhere else.
  std::size_t slash = exe_dir.rfind('/');
  return exe_dir.substr(0, slash) + "/share/zabo";
}

}  // namespace zabo
