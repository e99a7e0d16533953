// kelmor-arc: the archive companion command. One function per command, in files by
// family; the command table and the help text are in arc_tool.cpp.
#pragma once

namespace kelmor {
// Runs kelmor-arc and returns its exit status; stops end here too.
int arc_tool_main(int argc, char** argv);
}  // namespace kelmor
