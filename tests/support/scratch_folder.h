// A private folder for one test, removed with everything in it at the end. `enter`
// makes it the current folder (KELMOR keeps its files in the current folder) until the
// folder goes. Header-only, so that every test program can take it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kelmor::testing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const char* tag = "test") {
    std::string pattern = std::string("/tmp/kelmor-") + tag + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchFolder() {
    leave();
    std::error_code ec;
    if (path.empty()) return;
    // A test may have taken the rights away to make a write fail.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // True when the folder was made (and, after enter, is the current folder).
  bool ok() const { return !path.empty() && (!entered_ || entered_ok_); }

  // Again after the first time (a test that sets itself up anew), the folder is emptied
  // as a fresh one would be, and the folder to return to stays the one the test started in.
  bool enter() {
    if (path.empty()) return false;
    if (!entered_) {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
      previous_ = cwd;
      entered_ = true;
    } else {
      std::error_code ec;
      std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
      for (const auto& e : std::filesystem::directory_iterator(path, ec)) std::filesystem::remove_all(e.path(), ec);
    }
    entered_ok_ = ::chdir(path.c_str()) == 0;
    return entered_ok_;
  }
  void leave() {
    if (entered_ && !previous_.empty()) (void)::chdir(previous_.c_str());
    entered_ = false;
  }

  std::string file(const std::string& name) const { return path + "/" + name; }
  // Names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string path;

 private:
  std::string previous_;
  bool entered_ = false, entered_ok_ = false;
};

}  // namespace kelmor::testing
