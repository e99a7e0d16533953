// kelmor-arc: inspect, check and change KELMOR archives from a shell. --version is
// answered here, from the one version number the build gives both programs. SIGTERM,
// SIGHUP and SIGINT run the exit handlers, so that no temporary file or half-appended
// member stays behind.
#include <cstdio>
#include <cstring>

#include "arc/arc_tool.h"
#include "kelmor_version.h"
#include "platform/exit_signals.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    if (std::printf("kelmor-arc %s\n", kelmor::kProgramVersion) < 0 || std::fflush(stdout) != 0) return 1;
    return 0;
  }
  kelmor::install_exit_signal_handlers();
  return kelmor::arc_tool_main(argc, argv);
}
