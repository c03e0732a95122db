# fl_embed_files(OUT file... [PNG_INDICES picture.png SYMBOL WIDTH HEIGHT]): generates
# embedded/<name>.cpp per file and the header embedded/assets.h declaring `fl::assets::<name>` as
# std::span<const uint8_t>. PNG_INDICES also embeds an indexed picture's palette indices, decoded at
# build time, as `fl::assets::SYMBOL`.
function(fl_embed_files out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PNG_INDICES")
  set(sources)
  set(decls "")
  foreach(path ${arg_UNPARSED_ARGUMENTS})
    get_filename_component(file_name ${path} NAME)
    string(MAKE_C_IDENTIFIER ${file_name} symbol)
    set(cpp ${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(OUTPUT ${cpp}
      COMMAND fl_embed ${path} ${symbol} ${cpp}
      DEPENDS fl_embed ${path}
      COMMENT "Embedding ${file_name}")
    list(APPEND sources ${cpp})
    string(APPEND decls "extern const std::span<const std::uint8_t> ${symbol};\n")
  endforeach()
  if(arg_PNG_INDICES)
    list(GET arg_PNG_INDICES 0 path)
    list(GET arg_PNG_INDICES 1 symbol)
    list(GET arg_PNG_INDICES 2 width)
    list(GET arg_PNG_INDICES 3 height)
    set(cpp ${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(OUTPUT ${cpp}
      COMMAND fl_embed --png-indices ${path} ${width} ${height} ${symbol} ${cpp}
      DEPENDS fl_embed ${path}
      COMMENT "Decoding and embedding ${symbol}")
    list(APPEND sources ${cpp})
    string(APPEND decls "extern const std::span<const std::uint8_t> ${symbol};\n")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/embedded/assets.h.in
    "#pragma once\n#include <cstdint>\n#include <span>\nnamespace fl::assets {\n${decls}}\n")
  configure_file(${CMAKE_BINARY_DIR}/embedded/assets.h.in ${CMAKE_BINARY_DIR}/embedded/assets.h COPYONLY)
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
