#pragma once

#include <cstdint>

// Heap allocations made by the whole program so far: this program's
// operator new counts every one.
[[nodiscard]] std::uint64_t allocationsSoFar() noexcept;
