# Writes a C++ source that holds the bytes of INPUT as `const unsigned char SYMBOL[]` and
# `const std::size_t SYMBOL_SIZE` in namespace linkveil::embedded.
# With CRLF set, INPUT is text: its line ends become CR LF and its final line end is dropped,
# and with VERSION given too, every @PROJECT_VERSION@ in it becomes VERSION.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... [-DCRLF=ON [-DVERSION=...]] -P Embed.cmake
if(CRLF)
    file(READ "${INPUT}" text)
    if(DEFINED VERSION)
        string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
    endif()
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${OUTPUT}.bytes" "${text}")
    file(READ "${OUTPUT}.bytes" hex HEX)
    file(REMOVE "${OUTPUT}.bytes")
else()
    file(READ "${INPUT}" hex HEX)
endif()
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
    "// Generated from ${name} at build time; do not edit.\n"
    "#include <cstddef>\n\n"
    "namespace linkveil::embedded {\n\n"
    "extern const unsigned char ${SYMBOL}[];\n"
    "extern const std::size_t ${SYMBOL}_SIZE;\n"
    "const unsigned char ${SYMBOL}[] = {\n    ${bytes}\n};\n"
    "const std::size_t ${SYMBOL}_SIZE = ${size};\n\n"
    "} // namespace linkveil::embedded\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
