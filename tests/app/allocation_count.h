#pragma once

// The number of allocations this test program has made so far (every form
// of operator new counts), so a test can show that a stretch of work makes
// none.

#include <atomic>
#include <cstdint>

extern std::atomic<uint64_t> g_allocations;
