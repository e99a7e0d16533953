// The event print: the event of the shared event record laid out in lines 0 to 18 of
// the PageBuffer and sent through print_text.
#pragma once

#include <cstddef>

#include "print/printing.h"

namespace kelmor {

constexpr int kEventPrintLines = 19;
constexpr size_t kEventPrintBytes = kEventPrintLines * kPageLineBytes;  // 1520

// Lays out the event of the shared event record in lines 0 to 18 of g_page_buffer
// (after blanking them) and prints those 1520 bytes.
void print_event();
// The layout alone, for print_event and the tests.
void lay_out_event_print(PageBuffer& page);

}  // namespace kelmor
