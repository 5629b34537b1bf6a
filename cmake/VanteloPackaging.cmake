# Installation and the Debian package (`cpack -G DEB` in the build folder).
# The programs go to bin/; the application library and the media module are private to them and
# go to lib/<multiarch>/vantelo, found through the programs' run path; the loader looks for the
# module beside the program first (the build tree) and then in that folder.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/vantelo")

# Debian's multiarch folder whatever the configured prefix, so the package's layout is the same.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(VANTELO_PRIVATE_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/vantelo")
else()
  set(VANTELO_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/vantelo")
endif()
file(RELATIVE_PATH VANTELO_MODULE_DIR_FROM_BIN
  "/${CMAKE_INSTALL_BINDIR}" "/${VANTELO_PRIVATE_LIBDIR}")

function(vantelo_install_layout)
  set_target_properties(vantelo vantelo-cli PROPERTIES
    INSTALL_RPATH "\$ORIGIN/${VANTELO_MODULE_DIR_FROM_BIN}")
  set_target_properties(vantelo_media_module PROPERTIES INSTALL_RPATH "\$ORIGIN")
  install(TARGETS vantelo vantelo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS vantelo_app LIBRARY DESTINATION ${VANTELO_PRIVATE_LIBDIR} NAMELINK_SKIP)
  install(TARGETS vantelo_media_module LIBRARY DESTINATION ${VANTELO_PRIVATE_LIBDIR})
  install(TARGETS vantelo_cli_player LIBRARY DESTINATION ${VANTELO_PRIVATE_LIBDIR})

  set(pkg ${PROJECT_SOURCE_DIR}/packaging)
  install(FILES ${pkg}/org.vantelo.Vantelo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${pkg}/org.vantelo.Vantelo.metainfo.xml
    ${PROJECT_BINARY_DIR}/packaging/org.vantelo.Vantelo.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/org.vantelo.Vantelo.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${pkg}/icons/vantelo-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME org.vantelo.Vantelo.png)
  endforeach()
  install(FILES ${pkg}/icons/vantelo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME org.vantelo.Vantelo.svg)
  install(FILES ${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The changelog of a native package, and the manual pages, compressed as Debian asks.
  set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
  string(TIMESTAMP stamp "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE ${changelog}
    "vantelo (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Build of version ${PROJECT_VERSION}.\n\n"
    " -- Vantelo developers <feedback@vantelo.app>  ${stamp}\n")
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND gzip -n -9 -c ${changelog} > ${changelog}.gz
    DEPENDS ${changelog} VERBATIM)
  set(compressed ${changelog}.gz)
  foreach(page vantelo.1 vantelo-cli.1)
    set(out ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND gzip -n -9 -c ${pkg}/${page} > ${out}
      DEPENDS ${pkg}/${page} VERBATIM)
    list(APPEND compressed ${out})
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(vantelo_package_docs ALL DEPENDS ${compressed})
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endfunction()

set(CPACK_PACKAGE_NAME vantelo)
set(CPACK_PACKAGE_VENDOR "Vantelo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vantelo developers <feedback@vantelo.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "learn dances from video on your own computer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Import a teacher's video into a local library and practise with it: slowed\nplayback at preserved pitch, mirroring, A-B loops and saved sections, an\neight-count beat grid with the tempo estimated from the video's own sound,\nclick cues and a progressive-speed training plan. The library exports to one\nbackup file and restores from it; nothing leaves the machine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the programs and the module link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/app")
# Chinese text needs a CJK font; the program's style names it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
