// Placeholder until the archive tool lands.
#include "storage/arc_tool.h"
namespace kelmor {
int arc_tool_main(int, char**) { return 2; }
}  // namespace kelmor
