# Writes a C++ header that holds the bytes of a file, so that a program can
# carry a file of the source tree without reading it at run time.
#
#   cmake -DINPUT=file -DOUTPUT=header.h -DNAME=kSymbol -P EmbedFile.cmake
#
# The header defines `inline constexpr unsigned char NAME[]` with the bytes
# (no terminating zero: sizeof NAME is the file's size). It is rewritten only
# when its text changes, so that what includes it is not rebuilt for nothing.
file(READ "${INPUT}" hex HEX)
# Sixteen bytes a line.
string(REPEAT "[0-9a-f]" 32 line)
string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(source "${INPUT}" NAME)
set(text "// Generated from ${source} by EmbedFile.cmake; edit the source, not this file.\n#pragma once\n\ninline constexpr unsigned char ${NAME}[] = {\n${bytes}\n};\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
