// kelmor-arc: inspect, check and change KELMOR archives from a shell.
#include "arc/arc_tool.h"

int main(int argc, char** argv) { return kelmor::arc_tool_main(argc, argv); }
