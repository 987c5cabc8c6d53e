# Header-only libraries for a cross build. Such a library's host copy (from a Debian -dev
# package) serves any target. Its headers are offered alone, through a folder holding
# nothing but a link to them, so that no other host header can reach the target's compiler.
# Included by the package configuration files in cmake/host-*.

# Defines the imported TARGET on the folder HEADERS (which must hold FILE), reached by the
# target's compiler as <NAME/...>. Sets PACKAGE_FOUND to FALSE, with a message naming the
# Debian package DEBIAN, when the headers are missing.
macro(linkveil_offer_host_headers PACKAGE TARGET HEADERS NAME FILE DEBIAN)
    if(NOT EXISTS ${HEADERS}/${FILE})
        set(${PACKAGE}_FOUND FALSE)
        set(${PACKAGE}_NOT_FOUND_MESSAGE "No ${PACKAGE} headers in ${HEADERS} (Debian: ${DEBIAN})")
        return()
    endif()
    set(_linkveil_include ${CMAKE_BINARY_DIR}/host-${PACKAGE})
    file(MAKE_DIRECTORY ${_linkveil_include})
    file(CREATE_LINK ${HEADERS} ${_linkveil_include}/${NAME} SYMBOLIC)
    if(NOT TARGET ${TARGET})
        add_library(${TARGET} INTERFACE IMPORTED)
        set_target_properties(${TARGET} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_linkveil_include})
    endif()
endmacro()

# The usual answer of a package version file, once PACKAGE_VERSION is known (0: unknown).
macro(linkveil_answer_version)
    if(PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION)
        set(PACKAGE_VERSION_COMPATIBLE FALSE)
    else()
        set(PACKAGE_VERSION_COMPATIBLE TRUE)
        if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
            set(PACKAGE_VERSION_EXACT TRUE)
        endif()
    endif()
endmacro()
