// The 5000 events the exchange benchmarks share (bench/exchange_bench.cpp): every rule,
// at times and on days spread over 1994..2024, most ending on 31 December 2066.
#pragma once

#include <cstdint>
#include <vector>

#include "exchange/ical_export.h"

namespace kelmor {

constexpr uint32_t kExchangeEvents = 5000;
std::vector<ExportEvent> exchange_events();

}  // namespace kelmor
