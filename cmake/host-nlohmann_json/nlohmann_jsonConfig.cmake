# nlohmann-json for a cross build. The library is header-only, so the host's copy from
# Debian's nlohmann-json3-dev serves any target. Its headers are offered alone, through a
# folder holding nothing but a link to them, so that no other host header can reach the
# target's compiler.
set(LINKVEIL_HOST_JSON_HEADERS /usr/include/nlohmann CACHE PATH "The host's nlohmann-json headers (its nlohmann folder)")
if(NOT EXISTS ${LINKVEIL_HOST_JSON_HEADERS}/json.hpp)
    set(nlohmann_json_FOUND FALSE)
    set(nlohmann_json_NOT_FOUND_MESSAGE "No nlohmann-json headers in ${LINKVEIL_HOST_JSON_HEADERS} (Debian: nlohmann-json3-dev)")
    return()
endif()
set(_linkveil_json_include ${CMAKE_BINARY_DIR}/host-nlohmann_json)
file(MAKE_DIRECTORY ${_linkveil_json_include})
file(CREATE_LINK ${LINKVEIL_HOST_JSON_HEADERS} ${_linkveil_json_include}/nlohmann SYMBOLIC)
if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                                  ${_linkveil_json_include})
endif()
