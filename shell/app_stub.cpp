// Placeholder until the shell lands.
#include "shell/app.h"
namespace kelmor {
int kelmor_main() { return 0; }
}  // namespace kelmor
