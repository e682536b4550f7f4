// Replays fuzz corpora without libFuzzer: every file of the directories (or the files) named on
// the command line goes to the target's entry once, in name order, as a libFuzzer run over the
// corpus would feed it. A fault the target traps on ends the program abnormally; otherwise it
// says how many inputs it fed and exits 0. Built with the compiler of the tests, so that every
// input a fuzzer ever kept is checked on every build.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool read_file(const std::string& path, std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// The files a path names: itself, or the regular files of the directory, sorted; by absolute
// path, since the targets work in a scratch directory of their own.
bool inputs_of(const std::string& named, std::vector<std::string>& files) {
  char absolute[PATH_MAX];
  if (realpath(named.c_str(), absolute) == nullptr) return false;
  const std::string path = absolute;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    files.push_back(path);
    return true;
  }
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string full = path + "/" + name;
    if (name != "." && name != ".." && stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      names.push_back(full);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  files.insert(files.end(), names.begin(), names.end());
  return true;
}

// Everything below a directory the target made: its files and its directories of files.
void remove_below(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = path + "/" + name;
    struct stat info;
    if (lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      remove_below(full);
      rmdir(full.c_str());
    } else {
      unlink(full.c_str());
    }
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  char here[PATH_MAX];
  const bool start_ok = getcwd(here, sizeof here) != nullptr;
  const std::string start = start_ok ? here : "";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!inputs_of(argv[i], files)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "no input to replay\n");
    return 2;
  }
  std::string bytes;
  for (const std::string& file : files) {
    if (!read_file(file, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 2;
    }
    std::fprintf(stderr, "%s\n", file.c_str());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // The scratch directory the target moved to, emptied by the target for each input, goes.
  char now[PATH_MAX];
  if (start_ok && getcwd(now, sizeof now) != nullptr && std::string(now) != start) {
    remove_below(now);
    if (chdir(start.c_str()) == 0) rmdir(now);
  }
  std::printf("%zu inputs replayed\n", files.size());
  return 0;
}
