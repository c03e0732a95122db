// firstlight-play from the outside: what it prints, how it fails, and what it renders.
#include <gtest/gtest.h>

#include "support/command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_builder.h"
#include "testdata.h"

namespace fl::test {
namespace {

const std::string PLAYER = FL_BINARY_DIR "/firstlight-play";

fl::testing::CommandResult run(const std::string& arguments) {
    return fl::testing::run_command(PLAYER + " " + arguments);
}

std::string write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = FL_BINARY_DIR "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(FirstlightPlay, BadInputGetsOneLineAndStatus2) {
    ModuleBuilder no_pattern;
    no_pattern.orders = {0xFE, 0xFF};
    std::vector<std::uint8_t> many_orders = ModuleBuilder{}.build();
    many_orders[0x21] = 0x10;
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"", "no module file given"},
        {"--bogus x.s3m", "unknown option '--bogus'"},
        {"--seconds", "--seconds needs a value"},
        {"--seconds -3 x.s3m", "--seconds wants a positive number"},
        {"a.s3m b.s3m", "only one module file"},
        {"/nonexistent/x.s3m", "/nonexistent/x.s3m: No such file or directory"},
        {write_file("empty.s3m", {}), "file too short for an S3M header"},
        {write_file("orders.s3m", many_orders), "order list longer than 256 entries"},
        {write_file("nopattern.s3m", no_pattern.build()), "order list holds no playable pattern"},
    };
    for (const Case& c : cases) {
        const fl::testing::CommandResult r = run("--trace " FL_BINARY_DIR "/unused.tsv " + c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_EQ(r.output.rfind("firstlight-play: ", 0), 0U) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << ": " << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.arguments << ": " << r.output;
    }
}

TEST(FirstlightPlay, PrintsTheModuleAndTracesUntilTheSongLoops) {
    ModuleBuilder m;
    m.speed = 1;
    m.patterns[0] = {note(0, 0x40, 1), {}, effect(0, 3, 0)};  // three rows, then back to order 0
    const std::string module = write_file("loop.s3m", m.build());
    const std::string trace = FL_BINARY_DIR "/loop.tsv";
    const fl::testing::CommandResult r = run("--trace " + trace + " " + module);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "title        test module\nchannels     2\norders       2\ninstruments  1\n");
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1U + 3U * 2U);  // header, then ticks 0..2 for two channels
    EXPECT_EQ(lines[0], "tick\torder\trow\tchannel\tperiod\tpitch\tvolume\tinstrument\tstarted\tactive");
    EXPECT_EQ(lines[1], "0\t1\t1\t0\t1712\t1712\t64\t0\t1\t1");
    EXPECT_EQ(lines[3], "1\t1\t2\t0\t1712\t1712\t64\t0\t0\t1");
}

TEST(FirstlightPlay, RendersAWavWithSound) {
    ModuleBuilder m;
    m.instruments[0].length = 4000;
    m.instruments[0].loop = true;
    m.instruments[0].loop_start = 0;
    m.instruments[0].loop_end = 4000;
    m.instruments[0].fill = 0xC0;
    m.patterns[0] = {note(0, 0x40, 1)};
    const std::string module = write_file("tone.s3m", m.build());
    const std::string wav = FL_BINARY_DIR "/tone.wav";
    const fl::testing::CommandResult r = run("--seconds 0.5 --wav " + wav + " " + module);
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 44U);
    const std::size_t frames = (bytes.size() - 44) / 4;
    EXPECT_NEAR(static_cast<double>(frames), 22050.0, 441.0);
    int peak = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const int v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) | (bytes[i + 1] << 8));
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(peak, 1000);
}

}  // namespace
}  // namespace fl::test
