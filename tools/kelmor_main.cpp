// kelmor: the program. Builds the terminal console, runs the shell, and on every way
// out runs the exit handlers and gives the terminal back as it was.
#include "shell/app.h"

int main() { return kelmor::kelmor_main(); }
