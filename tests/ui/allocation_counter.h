// Every allocation of a ui or storage test program is counted (allocation_counter_support.cpp),
// so a test can show that key handling allocates nothing, or how much a call holds at once.
#pragma once

#include <cstddef>

long allocation_count();

// The largest single allocation between a start and a stop, in bytes.
void allocation_watch_start();
std::size_t allocation_watch_stop();
