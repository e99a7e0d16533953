// kelmor-arc: inspect, check and change KELMOR archives from a shell. --version is
// answered here, from the one version number the build gives both programs.
#include <cstdio>
#include <cstring>

#include "arc/arc_tool.h"
#include "kelmor_version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    if (std::printf("kelmor-arc %s\n", kelmor::kProgramVersion) < 0 || std::fflush(stdout) != 0) return 1;
    return 0;
  }
  return kelmor::arc_tool_main(argc, argv);
}
