# Installs the program like a desktop program (menu entry, icon theme) and packages it as a .deb.
include(GNUInstallDirs)

# The menu entry's name is the application title (QUORNEL_APP_TITLE, set with the build settings).
configure_file("${CMAKE_CURRENT_LIST_DIR}/QuornelDemo.desktop.in"
               "${PROJECT_BINARY_DIR}/generated/QuornelDemo.desktop" @ONLY)

install(TARGETS QuornelDemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${PROJECT_BINARY_DIR}/generated/QuornelDemo.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Every size the program has: a launcher on a screen scaled 2x asks the theme for 96 px and up.
foreach(size 16 32 48 64 72 96 128 144)
    install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/app_${size}.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME QuornelDemo.png)
endforeach()

# What every Debian package carries: its copyright, its changelog and a manual page (both gzip'd,
# -n so that the bytes do not depend on the build's time).
if(UNIX AND NOT APPLE)
    set(_doc "${PROJECT_BINARY_DIR}/generated/doc")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${_doc}/copyright" @ONLY)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${_doc}/changelog" @ONLY)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/QuornelDemo.1.in" "${_doc}/QuornelDemo.1" @ONLY)
    set(_gzipped)
    foreach(_file changelog QuornelDemo.1)
        add_custom_command(OUTPUT "${_doc}/${_file}.gz"
                           COMMAND gzip -9n -c "${_doc}/${_file}" > "${_doc}/${_file}.gz"
                           DEPENDS "${_doc}/${_file}" VERBATIM)
        list(APPEND _gzipped "${_doc}/${_file}.gz")
    endforeach()
    add_custom_target(quornel_package_docs ALL DEPENDS ${_gzipped})
    # Built with the program, so that a build of the program alone can be packaged.
    add_dependencies(QuornelDemo quornel_package_docs)
    install(FILES "${_doc}/copyright" "${_doc}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quornel-demo)
    install(FILES "${_doc}/QuornelDemo.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quornel-demo)
set(CPACK_PACKAGE_VENDOR "${QUORNEL_MAKER_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUORNEL_MAKER_EMAIL}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORNEL_MAKER_NAME} <${QUORNEL_MAKER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop window for the instrument and equipment management web application")
set(CPACK_PACKAGE_DESCRIPTION "Gives the web application a maximised window of its own with an embedded\n\
browser on its start address, a status bar with the maker's details and a\n\
clock, page dialogs in the application's name, and an OK/Cancel question\n\
before it exits.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${QUORNEL_MAKER_WEB}/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Used at run time, so dpkg-shlibdeps cannot see them: the engine's locale packs, Qt's own Chinese
# translations and a font with the Chinese texts. The engine's helper process
# (libqt6webenginecore6-bin) is not named here: the engine library's own symbols file adds it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webengine6-data, qt6-translations-l10n, fonts-wqy-zenhei")
include(CPack)
