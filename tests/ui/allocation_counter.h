// Every allocation of a ui test program is counted (allocation_counter_support.cpp),
// so a test can show that key handling allocates nothing.
#pragma once

long allocation_count();
