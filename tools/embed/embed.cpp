// Turns one file into a C++ source that defines fl::assets::<symbol> as a byte span.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fl_embed INPUT SYMBOL OUTPUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fl_embed: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::FILE* out = std::fopen(argv[3], "w");
    if (!out) {
        std::fprintf(stderr, "fl_embed: cannot write %s\n", argv[3]);
        return 1;
    }
    std::fprintf(out, "#include <cstdint>\n#include <span>\nnamespace fl::assets {\n");
    std::fprintf(out, "alignas(16) static const std::uint8_t %s_bytes[%zu] = {", argv[2], bytes.size() + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::fprintf(out, "%s%u,", (i % 24 == 0) ? "\n" : "", bytes[i]);
    }
    // One extra zero keeps an empty file a valid array; it is not part of the span.
    std::fprintf(out, "0};\nextern const std::span<const std::uint8_t> %s;\n", argv[2]);
    std::fprintf(out, "const std::span<const std::uint8_t> %s(%s_bytes, %zu);\n}\n", argv[2], argv[2], bytes.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
