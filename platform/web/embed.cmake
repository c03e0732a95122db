# cmake -DINPUT=FILE -DSYMBOL=NAME -DOUTPUT=FILE.cpp -P embed.cmake
# The browser build's asset embedding: the same byte spans as the native fl_embed tool, made by
# CMake itself, since no native compiler runs in an Emscripten configuration.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1," bytes "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f]),"  "0x\\1," bytes "${bytes}")
file(WRITE "${OUTPUT}"
  "#include <cstdint>\n#include <span>\nnamespace fl::assets {\n"
  "alignas(16) static const std::uint8_t ${SYMBOL}_bytes[${size} + 1] = {${bytes}0};\n"
  "extern const std::span<const std::uint8_t> ${SYMBOL};\n"
  "const std::span<const std::uint8_t> ${SYMBOL}(${SYMBOL}_bytes, ${size});\n}\n")
