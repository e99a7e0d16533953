// kelmor-arc: inspect, check and change KELMOR archives from a shell. SIGTERM, SIGHUP
// and SIGINT run the exit handlers, so that no temporary file or half-appended member
// stays behind.
#include "platform/exit_signals.h"
#include "storage/arc_tool.h"

int main(int argc, char** argv) {
  kelmor::install_exit_signal_handlers();
  return kelmor::arc_tool_main(argc, argv);
}
