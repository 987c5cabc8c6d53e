# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DLINKVEIL_GUI=OFF
# The posix flavour of the compiler is the one whose C++ library has std::thread and
# std::mutex. The programs are linked statically against the C++ and C run-time support
# libraries, so each .exe runs on its own (under Wine too) without DLLs copied beside it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LINKVEIL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LINKVEIL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LINKVEIL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LINKVEIL_MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; programs (the build's own tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LINKVEIL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also takes winpthread's static library, which the posix flavour needs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# How ctest and test discovery run the cross-built programs on this host.
find_program(LINKVEIL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LINKVEIL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LINKVEIL_WINE})
endif()

# CLI11 (header-only) from the host, offered to the target's compiler on its own.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/host-cli11)
# nlohmann-json (header-only) likewise.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/host-nlohmann_json)
