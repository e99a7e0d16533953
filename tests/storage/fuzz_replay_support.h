// The inputs that the fuzz replay tests feed to a fuzz target: its seed corpus in
// fuzz/corpus/<target>/ and the findings kept as tests/storage/testdata/<target>_fuzz_*.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelmor::test {

struct FuzzInput {
  std::string name;
  std::vector<uint8_t> bytes;
};

inline std::vector<FuzzInput> fuzz_inputs(const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
  std::vector<fs::path> paths;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root / "fuzz" / "corpus" / target, ec))
    if (e.is_regular_file()) paths.push_back(e.path());
  for (const auto& e : fs::directory_iterator(root / "tests" / "storage" / "testdata", ec))
    if (e.is_regular_file() && e.path().filename().string().rfind(target + "_fuzz_", 0) == 0)
      paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<FuzzInput> out;
  for (const fs::path& p : paths) {
    std::ifstream in(p, std::ios::binary);
    out.push_back({p.filename().string(),
                   std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  return out;
}

}  // namespace kelmor::test
