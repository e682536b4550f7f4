#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "platform/linux_console.h"

namespace zabo {

namespace {

bool is_directory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string executable_directory() {
  std::array<char, 4096> path{};
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  std::string exe(path.data(), static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string{} : exe.substr(0, slash);
}

}  // namespace

std::string find_data_directory() {
  // Installed: bin/zabo beside share/zabo, wherever the tree was put.
  std::string exe_dir = executable_directory();
  if (!exe_dir.empty()) {
    std::string installed = exe_dir + "/../share/zabo";
    if (is_directory(installed)) {
      // Shown by --help: the plain path reads better than one through "bin/..".
      std::array<char, PATH_MAX> resolved{};
      if (realpath(installed.c_str(), resolved.data()) != nullptr) return resolved.data();
      return installed;
    }
  }
  // Run from the build tree: the files of the source tree, as long as it is still there.
  std::string source = ZABO_SOURCE_DATADIR;
  if (is_file(source + "/zahelp.txt")) return source;
  return ZABO_INSTALL_DATADIR;
}

}  // namespace zabo
