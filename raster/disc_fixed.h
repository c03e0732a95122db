#pragma once
// The disc renderer's fixed point: 1024 is one unit. Sums wrap at 32 bits, so they go through
// unsigned types; products are taken exactly in 64 bits before they are cut back.
#include <cstdint>

namespace fl {

constexpr std::int32_t low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

constexpr std::int32_t add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t sub32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// P(a, b): the exact product, shifted right arithmetically by 10, cut to its low 32 bits.
constexpr std::int32_t disc_product(std::int32_t a, std::int32_t b) {
    return low32((static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b)) >> 10);
}

}  // namespace fl
