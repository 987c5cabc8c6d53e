# CLI11 for a cross build. The library is header-only, so the host's copy from Debian's
# libcli11-dev serves any target. Its headers are offered alone, through a folder holding
# nothing but a link to them, so that no other host header can reach the target's compiler.
set(LINKVEIL_HOST_CLI11_HEADERS /usr/include/CLI CACHE PATH "The host's CLI11 headers (its CLI folder)")
if(NOT EXISTS ${LINKVEIL_HOST_CLI11_HEADERS}/CLI.hpp)
    set(CLI11_FOUND FALSE)
    set(CLI11_NOT_FOUND_MESSAGE "No CLI11 headers in ${LINKVEIL_HOST_CLI11_HEADERS} (Debian: libcli11-dev)")
    return()
endif()
set(_linkveil_cli11_include ${CMAKE_BINARY_DIR}/host-cli11)
file(MAKE_DIRECTORY ${_linkveil_cli11_include})
file(CREATE_LINK ${LINKVEIL_HOST_CLI11_HEADERS} ${_linkveil_cli11_include}/CLI SYMBOLIC)
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_linkveil_cli11_include}
                                                  INTERFACE_COMPILE_FEATURES cxx_std_11)
endif()
