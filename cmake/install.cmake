# Installing: both programs in bin/, the desktop entry, the icon, the AppStream metainfo and a man
# page for each program (made from its own --help and --version); CPack makes a .deb of them.
include(GNUInstallDirs)
set(ZEPHYRA_APP_ID org.talvik.Zephyra)

install(TARGETS zephyra zephyra-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES desktop/${ZEPHYRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${ZEPHYRA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 32 64 256)  # for desktops that draw no SVG
  install(FILES desktop/icons/${ZEPHYRA_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ZEPHYRA_APP_ID}.png)
endforeach()
configure_file(desktop/${ZEPHYRA_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${ZEPHYRA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${ZEPHYRA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

find_program(HELP2MAN help2man REQUIRED)
set(man_pages)
foreach(program zephyra zephyra-cli)
  if(program STREQUAL "zephyra")
    set(what "download videos from a video site, with resumable transfers")
  else()
    set(what "download videos from a video site or any web address without a window")
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1 --name=${what} --output=${page} $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Man page of ${program}" VERBATIM)
  list(APPEND man_pages ${page})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephyra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})  # all four parts of the version block
set(CPACK_PACKAGE_VENDOR Talvik)
set(CPACK_PACKAGE_CONTACT "Talvik <zephyra@talvik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video downloader with resumable transfers")
set(CPACK_PACKAGE_DESCRIPTION
    "Zephyra downloads videos from a video site, resumes every download to the byte after any\n"
    "interruption and keeps its queue between runs; zephyra-cli does the same without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The libraries come from dpkg-shlibdeps; what it cannot see is listed: Qt's platform plugins
# (loaded at run time) and the free face the windows' written font maps to.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fontconfig")
include(CPack)
