# Installing and packaging. `cmake --install` puts linkveil and linkveil-cli in bin/ on every
# system; on Linux and other freedesktop systems also the menu entry, the icon in the icon
# theme, the manual pages, the copyright notice and the changelog. CPack turns the same
# install into a Debian package.

include(GNUInstallDirs)

install(TARGETS linkveil RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}) # linkveil-cli: cli/CMakeLists.txt

if(UNIX AND NOT APPLE)
    set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
    set(_resources ${PROJECT_SOURCE_DIR}/ui/resources)

    install(FILES ${_packaging}/linkveil.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 32 48)
        install(FILES ${_resources}/icon${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME linkveil.png)
    endforeach()
    install(FILES ${_resources}/linkveil.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    # The manual pages (with their version, made in CMakeLists.txt) go in compressed, as
    # Debian installs them; gzip -n keeps the bytes the same from one build to the next.
    find_program(LINKVEIL_GZIP gzip)
    foreach(page linkveil.1 linkveil-cli.1)
        if(LINKVEIL_GZIP)
            add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
                COMMAND ${LINKVEIL_GZIP} -9nc ${PROJECT_BINARY_DIR}/man/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
                DEPENDS ${PROJECT_BINARY_DIR}/man/${page}
                VERBATIM)
            list(APPEND _manPages ${PROJECT_BINARY_DIR}/man/${page}.gz)
        else()
            list(APPEND _manPages ${PROJECT_BINARY_DIR}/man/${page})
        endif()
    endforeach()
    # Debian keeps a package's documents under its package name, not the project's.
    set(_doc ${CMAKE_INSTALL_DATADIR}/doc/linkveil)
    if(LINKVEIL_GZIP)
        add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
            COMMAND ${LINKVEIL_GZIP} -9nc ${_packaging}/changelog > ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
            DEPENDS ${_packaging}/changelog
            VERBATIM)
        set(_changelog ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz)
    else()
        set(_changelog ${_packaging}/changelog)
    endif()
    add_custom_target(linkveil_man ALL DEPENDS ${_manPages} ${_changelog})
    install(FILES ${_manPages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${_packaging}/copyright ${_changelog} DESTINATION ${_doc})
endif()

set(CPACK_PACKAGE_NAME linkveil)
set(CPACK_PACKAGE_VENDOR "Quorvane Software")
set(CPACK_PACKAGE_CONTACT "Quorvane Software <packages@quorvane.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quorvane.example/linkveil")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hide the full address of the affiliate links of web pages")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Linkveil rewrites the web pages of a site built on your own computer so\n"
    "that visitors do not see the full address of its affiliate links. By\n"
    "default every anchor whose address holds a query part gets the classic\n"
    "onMouseOver and onMouseOut status-bar handlers, which only older browsers\n"
    "honour; today's browsers show the full address unless the links are made\n"
    "short links or lead through redirect pages on the site, two opt-in modes.\n"
    "It processes one page or a whole site folder in place, from a small\n"
    "desktop dialog (linkveil) or from the command line (linkveil-cli).")
set(CPACK_STRIP_FILES ON)

if(UNIX AND NOT APPLE)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    set(CPACK_DEBIAN_PACKAGE_SECTION web)
    # dpkg-shlibdeps works out the library packages (libqt6core6, libqt6gui6, libqt6widgets6 and
    # the C++ run-time) from the binaries; Qt's window-system plug-ins and the opener of web
    # addresses are loaded at run time, so they are named here.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()

include(CPack)
