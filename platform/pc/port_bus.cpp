#include "platform/pc/port_bus.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace fl::pc {
namespace {

std::array<std::atomic<PortDevice*>, 0x10000> port_table{};

std::mutex trace_mutex;
std::shared_ptr<const PortTrace> trace;  // read under trace_mutex
std::atomic<bool> tracing{false};

// Out of line: the accesses only look at the flag, inline.
[[gnu::noinline]] void report_traced(const PortAccess& access) {
    std::shared_ptr<const PortTrace> current;
    {
        const std::lock_guard lock(trace_mutex);
        current = trace;
    }
    if (current) (*current)(access);
}

inline void report(const PortAccess& access) {
    if (tracing.load(std::memory_order_relaxed)) report_traced(access);
}

}  // namespace

std::uint16_t PortDevice::read16(std::uint16_t port) {
    const std::uint16_t low = read8(port);
    const std::uint16_t high = read8(static_cast<std::uint16_t>(port + 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

void PortDevice::write16(std::uint16_t port, std::uint16_t value) {
    write8(port, static_cast<std::uint8_t>(value & 0xFF));
    write8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

void claim_ports(std::uint16_t first, std::uint32_t count, PortDevice* device) {
    for (std::uint32_t i = 0; i < count && first + i <= 0xFFFF; ++i) port_table[first + i].store(device);
}

void release_ports(std::uint16_t first, std::uint32_t count, PortDevice* device) {
    for (std::uint32_t i = 0; i < count && first + i <= 0xFFFF; ++i) {
        PortDevice* expected = device;
        port_table[first + i].compare_exchange_strong(expected, nullptr);
    }
}

PortDevice* port_owner(std::uint16_t port) { return port_table[port].load(std::memory_order_acquire); }

void set_port_trace(PortTrace new_trace) {
    const std::lock_guard lock(trace_mutex);
    trace = new_trace ? std::make_shared<const PortTrace>(std::move(new_trace)) : nullptr;
    tracing.store(trace != nullptr);
}

std::uint8_t bus_read8(std::uint16_t port) {
    PortDevice* device = port_owner(port);
    const std::uint8_t value = device ? device->read8(port) : 0xFF;
    report({port, value, false, false});
    return value;
}

void bus_write8(std::uint16_t port, std::uint8_t value) {
    report({port, value, true, false});
    if (PortDevice* device = port_owner(port)) device->write8(port, value);
}

std::uint16_t bus_read16(std::uint16_t port) {
    PortDevice* device = port_owner(port);
    const std::uint16_t value = device ? device->read16(port) : 0xFFFF;
    report({port, value, false, true});
    return value;
}

void bus_write16(std::uint16_t port, std::uint16_t value) {
    report({port, value, true, true});
    if (PortDevice* device = port_owner(port)) device->write16(port, value);
}

}  // namespace fl::pc
