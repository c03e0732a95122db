#pragma once
// The tick clock: the system timer reprogrammed to about 33.3 interrupts per second, counted in
// tick_count, with a per-tick hook chosen by the scene.
#include <atomic>
#include <cstdint>

namespace fl {

constexpr std::uint16_t TICK_DIVISOR = 35829;

using TickHook = void (*)();
extern std::atomic<std::uint32_t> tick_count;
extern std::atomic<TickHook> tick_hook;

void null_hook();
void hook_drift_down();
void hook_drift_right();
void hook_drift_left();
void hook_settle_x();

void install_tick_clock();
void tick_interrupt();
void restore_tick_clock();
// Stores a new hook with interrupts held off around the store.
void set_tick_hook(TickHook hook);

}  // namespace fl
