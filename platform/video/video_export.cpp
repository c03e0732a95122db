#include "platform/video/video_export.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/capture/fd_write.h"

extern char** environ;

namespace fl::video {
namespace {

namespace fs = std::filesystem;

// Ctrl+C during an export ends it at the next picture, so that its files are removed.
volatile std::sig_atomic_t interrupted = 0;
void note_interrupt(int) { interrupted = 1; }

std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts `args` with its standard input from `stdin_fd` (-1: /dev/null) and its messages into `log`.
pid_t spawn(const std::string& program, std::vector<std::string> args, int stdin_fd, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv = argv_of(args);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

bool exited_well(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        const std::size_t colon = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = dirs.substr(from, colon - from);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
        from = colon + 1;
    }
    return "";
}

VideoExport::~VideoExport() {
    if (!done_) abandon();
}

bool VideoExport::start(const ExportOptions& options) {
    options_ = options;
    const auto container = container_for(options.path);
    if (!container) {
        error_ = "--video writes .mp4 (H.264 and AAC) or .mkv (lossless): " + options.path;
        return false;
    }
    container_ = *container;
    ffmpeg_ = find_program("ffmpeg");
    if (ffmpeg_.empty()) {
        error_ = "--video needs the ffmpeg program (Debian: apt-get install ffmpeg; ./run --video installs it)";
        return false;
    }
    const fs::path target(options.path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (dir / ".firstlight-video-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot write beside " + options.path + ": " + std::strerror(errno);
        return false;
    }
    work_dir_ = pattern;
    // A pipe whose reader has gone must fail the write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    interrupted = 0;
    std::signal(SIGINT, note_interrupt);
    std::signal(SIGTERM, note_interrupt);
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    encoder_ = spawn(ffmpeg_, encode_arguments(container_, options.width, options.height, work_dir_ + "/video.mkv"),
                     fds[0], work_dir_ + "/encode.log");
    close(fds[0]);
    pipe_ = fds[1];
    if (encoder_ < 0) {
        error_ = "cannot start " + ffmpeg_;
        return false;
    }
    rgb_.resize(std::size_t{SOURCE_WIDTH} * SOURCE_HEIGHT * 3);
    return true;
}

bool VideoExport::add_frame(std::uint32_t refresh_index, const std::uint8_t* shown, const pc::DacPalette& palette) {
    std::uint8_t colours[256][3];
    for (int i = 0; i < 256; ++i) {
        colours[i][0] = pc::widen_dac_component(palette[static_cast<std::size_t>(i)].red);
        colours[i][1] = pc::widen_dac_component(palette[static_cast<std::size_t>(i)].green);
        colours[i][2] = pc::widen_dac_component(palette[static_cast<std::size_t>(i)].blue);
    }
    for (std::size_t p = 0; p < std::size_t{SOURCE_WIDTH} * SOURCE_HEIGHT; ++p) {
        std::memcpy(&rgb_[p * 3], colours[shown[p]], 3);
    }
    if (interrupted || !capture::write_all(pipe_, rgb_.data(), rgb_.size())) {
        if (interrupted) {
            error_ = "the export was interrupted; no video was written";
        } else {
            wait_encoder();
            error_ = "ffmpeg stopped encoding: " + ffmpeg_complaint(work_dir_ + "/encode.log");
        }
        abandon();
        return false;
    }
    ++frames_;
    if (options_.progress) show_progress(refresh_index);
    return true;
}

void VideoExport::show_progress(std::uint32_t refresh_index) {
    const std::uint32_t done = std::min(refresh_index + 1, SHOW_REFRESHES);
    const int percent = static_cast<int>(std::uint64_t{done} * 100 / SHOW_REFRESHES);
    if (percent == shown_percent_) return;
    shown_percent_ = percent;
    constexpr int WIDTH = 30;
    char bar[WIDTH + 1];
    const int filled = percent * WIDTH / 100;
    for (int i = 0; i < WIDTH; ++i) bar[i] = i < filled ? '#' : '.';
    bar[WIDTH] = '\0';
    std::fprintf(stderr, "\rfirstlight: video [%s] %3d%%  %5.1f s of the show", bar, percent, done / 70.0);
    std::fflush(stderr);
}

bool VideoExport::wait_encoder() {
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (encoder_ < 0) return false;
    const bool ok = exited_well(encoder_);
    encoder_ = -1;
    return ok;
}

std::string VideoExport::ffmpeg_complaint(const std::string& log) const {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!line.empty()) last = line;
    }
    return last.empty() ? "it gave no reason" : last;
}

bool VideoExport::finish() {
    if (options_.progress && shown_percent_ >= 0) std::fputs("\r\033[K", stderr);
    if (!wait_encoder()) {
        error_ = "ffmpeg could not encode the video: " + ffmpeg_complaint(work_dir_ + "/encode.log");
        abandon();
        return false;
    }
    const std::string partial = work_dir_ + "/" + fs::path(options_.path).filename().string();
    const pid_t mux = spawn(ffmpeg_, mux_arguments(container_, work_dir_ + "/video.mkv", work_dir_ + "/audio.wav", partial),
                            -1, work_dir_ + "/mux.log");
    if (mux < 0 || !exited_well(mux)) {
        error_ = "ffmpeg could not add the sound: " + ffmpeg_complaint(work_dir_ + "/mux.log");
        abandon();
        return false;
    }
    std::error_code failure;
    fs::rename(partial, options_.path, failure);
    if (failure) {
        error_ = "cannot write " + options_.path + ": " + failure.message();
        abandon();
        return false;
    }
    done_ = true;
    std::error_code ignored;
    fs::remove_all(work_dir_, ignored);
    return true;
}

void VideoExport::abandon() {
    if (encoder_ >= 0) {
        kill(encoder_, SIGTERM);
        wait_encoder();
    }
    if (pipe_ >= 0) {
        close(pipe_);
        pipe_ = -1;
    }
    if (!work_dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(work_dir_, ignored);
    }
    done_ = true;
}

}  // namespace fl::video
