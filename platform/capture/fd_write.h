#pragma once
// Writing a whole buffer to a file descriptor, through short writes and interrupted ones.
#include <cstddef>
#include <cstdint>

namespace fl::capture {

// False when a write fails (errno tells why); EINTR is retried.
bool write_all(int fd, const std::uint8_t* data, std::size_t size);

}  // namespace fl::capture
