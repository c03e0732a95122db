#pragma once
// Register writes stamped with the sample clock, kept until a render reaches their time. Fixed
// size: when renders stop coming, the oldest writes are applied early rather than lost.
#include <array>
#include <cstddef>
#include <cstdint>

namespace fl::pc {

struct TimedWrite {
    std::uint64_t clock = 0;
    std::uint16_t reg = 0;
    std::uint32_t value = 0;
};

template <std::size_t Capacity>
class TimedWrites {
public:
    // True when the oldest write had to make room; it is handed back in `dropped`.
    bool push(const TimedWrite& w, TimedWrite& dropped) {
        bool full = count_ == Capacity;
        if (full) {
            dropped = items_[head_];
            head_ = (head_ + 1) % Capacity;
            --count_;
        }
        items_[(head_ + count_) % Capacity] = w;
        ++count_;
        return full;
    }
    bool front_due(std::uint64_t clock) const { return count_ > 0 && items_[head_].clock <= clock; }
    TimedWrite pop() {
        const TimedWrite w = items_[head_];
        head_ = (head_ + 1) % Capacity;
        --count_;
        return w;
    }
    bool empty() const { return count_ == 0; }
    const TimedWrite& front() const { return items_[head_]; }
    void clear() { head_ = count_ = 0; }

private:
    std::array<TimedWrite, Capacity> items_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// Takes the steady level out of a device's output, as the coupling capacitor of a sound output
// does: about 5 Hz at 44.1 kHz.
class DcBlocker {
public:
    float apply(float x) {
        const float y = x - previous_in_ + 0.9993F * previous_out_;
        previous_in_ = x;
        previous_out_ = y;
        return y;
    }
    void reset() { previous_in_ = previous_out_ = 0.0F; }
    // Fed nothing but `x` from now on, the output stays at 0 (to within what can be heard).
    bool settled_at(float x) const { return previous_in_ == x && previous_out_ < 1e-6F && previous_out_ > -1e-6F; }

private:
    float previous_in_ = 0.0F;
    float previous_out_ = 0.0F;
};

}  // namespace fl::pc
