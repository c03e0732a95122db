#pragma once
// Two's-complement 32-bit arithmetic as the original machine did it: sums and products wrap instead
// of overflowing, so they go through unsigned types.
#include <cstdint>

namespace fl {

constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Signed shift right rounding towards minus infinity (arithmetic in C++20).
constexpr std::int32_t shift_right(std::int32_t value, int bits) { return value >> bits; }

}  // namespace fl
