#pragma once
// The emulated PC's I/O port bus: devices claim port ranges; reads of unclaimed ports give 0xFF.
#include <cstdint>
#include <functional>

namespace fl::pc {

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual std::uint8_t read8(std::uint16_t port) = 0;
    virtual void write8(std::uint16_t port, std::uint8_t value) = 0;
    // A 16-bit access reaches a byte-wide device as two byte accesses, low byte first.
    virtual std::uint16_t read16(std::uint16_t port);
    virtual void write16(std::uint16_t port, std::uint16_t value);
};

void claim_ports(std::uint16_t first, std::uint32_t count, PortDevice* device);
// Releases only the ports of that range that the device still holds.
void release_ports(std::uint16_t first, std::uint32_t count, PortDevice* device);
PortDevice* port_owner(std::uint16_t port);

struct PortAccess {
    std::uint16_t port = 0;
    std::uint16_t value = 0;
    bool write = false;
    bool word = false;
};
// Sees every access on the bus, for tests that check a routine's register traffic.
using PortTrace = std::function<void(const PortAccess&)>;
void set_port_trace(PortTrace trace);

std::uint8_t bus_read8(std::uint16_t port);
void bus_write8(std::uint16_t port, std::uint8_t value);
std::uint16_t bus_read16(std::uint16_t port);
void bus_write16(std::uint16_t port, std::uint16_t value);

}  // namespace fl::pc
