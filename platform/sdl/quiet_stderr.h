#pragma once
// Holds back what libraries below SDL print on standard error while a device is being opened (the
// sound and window systems print several lines each when they find nothing); SDL still reports the
// reason through SDL_GetError, which we print as one line.
#include <fcntl.h>
#include <unistd.h>

namespace fl::sdl {

class QuietStderr {
public:
    QuietStderr() {
        saved_ = dup(STDERR_FILENO);
        const int null_fd = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
        if (null_fd >= 0) ::close(null_fd);
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace fl::sdl
