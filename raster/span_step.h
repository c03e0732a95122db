#pragma once
// Divisions by a span's length or an edge's height, truncating towards zero, by a multiplication with
// a rounded-up reciprocal in place of a division.
#include <array>
#include <cstdint>

namespace fl {

// Both ends of a span are clamped to columns 0..319, so no span is longer.
constexpr std::uint32_t SPAN_MAX_LENGTH = 319;
constexpr std::uint32_t RECIPROCAL_MAX_DIVISOR = SPAN_MAX_LENGTH;
constexpr std::uint32_t RECIPROCAL_MAX_DIVIDEND = (std::uint32_t{1} << 23) - 1;

namespace reciprocal_detail {

// ceil(2^32 / d). With d x R = 2^32 + e and e < d, n x R / 2^32 exceeds n / d by n e / (d 2^32),
// which for n < 2^23 and d <= 319 (n e < 2^32) is less than 1 / d: too little to reach the next
// whole quotient, so the floor is exact.
constexpr std::array<std::uint64_t, RECIPROCAL_MAX_DIVISOR + 1> make_reciprocals() {
    std::array<std::uint64_t, RECIPROCAL_MAX_DIVISOR + 1> table{};
    for (std::uint64_t d = 1; d <= RECIPROCAL_MAX_DIVISOR; ++d) table[d] = ((std::uint64_t{1} << 32) + d - 1) / d;
    return table;
}
inline constexpr auto RECIPROCALS = make_reciprocals();

}  // namespace reciprocal_detail

// n / d as below, for n given as its magnitude (at most RECIPROCAL_MAX_DIVIDEND) and a mask of all
// ones when it is negative.
constexpr std::int32_t divide_magnitude_by_reciprocal(std::uint32_t magnitude, std::uint32_t sign, std::uint32_t d) {
    const auto quotient =
        static_cast<std::uint32_t>((std::uint64_t{magnitude} * reciprocal_detail::RECIPROCALS[d]) >> 32);
    return static_cast<std::int32_t>((quotient ^ sign) - sign);
}

// n / d truncating towards zero, for |n| <= RECIPROCAL_MAX_DIVIDEND and d in 1..RECIPROCAL_MAX_DIVISOR.
// The sign is taken off and put back with a mask rather than a branch: the shades' differences
// change sign from span to span too often for a branch to be guessed well.
constexpr std::int32_t divide_by_reciprocal(std::int32_t n, std::uint32_t d) {
    const auto sign = static_cast<std::uint32_t>(n >> 31);  // all ones for a negative n
    return divide_magnitude_by_reciprocal((static_cast<std::uint32_t>(n) ^ sign) - sign, sign, d);
}

// (256 x delta) / length for a span: delta = end shade - start shade (-255..255), length 1..319.
constexpr std::int32_t span_step(std::int32_t delta, std::uint32_t length) {
    return divide_by_reciprocal(256 * delta, length);
}

// span_step of a delta given as its magnitude (0..255) and a mask of all ones when it is negative.
constexpr std::int32_t span_step_of_magnitude(std::uint32_t magnitude, std::uint32_t sign, std::uint32_t length) {
    return divide_magnitude_by_reciprocal(256 * magnitude, sign, length);
}

}  // namespace fl
