# What `cmake --install` puts on the machine, and the .deb CPack makes of it.
# Installed: the program with App and the platform library in lib/parlemontier (the engine
# view loads App from beside the real program file), a relative bin/ link, the desktop
# entry, the icons, the AppStream metainfo and the fonts' licence. Not installed: the
# stand-in server, tests, headers, static libraries.
include(GNUInstallDirs)

set(PM_INSTALL_LIBDIR lib/parlemontier)
set(PM_ICON_DIR ${CMAKE_SOURCE_DIR}/assets/icons)
set(PM_ICON_SIZES 16 24 32 48 64 128 256 512)

if(NOT APPLE)
  # The build's RPATH does not survive installation; everything sits in one folder.
  set_target_properties(parlemontier parlemontier-app parlemontier-platform PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS parlemontier RUNTIME DESTINATION ${PM_INSTALL_LIBDIR})
  install(TARGETS parlemontier-app parlemontier-platform LIBRARY DESTINATION ${PM_INSTALL_LIBDIR})

  # A relative link, so the package can be unpacked anywhere and still work.
  set(PM_LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
  file(MAKE_DIRECTORY ${PM_LINK_DIR})
  file(CREATE_LINK ../${PM_INSTALL_LIBDIR}/parlemontier ${PM_LINK_DIR}/parlemontier SYMBOLIC)
  install(FILES ${PM_LINK_DIR}/parlemontier DESTINATION ${CMAKE_INSTALL_BINDIR})

  install(FILES ${CMAKE_SOURCE_DIR}/host/${PARLEMONTIER_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${CMAKE_SOURCE_DIR}/host/${PARLEMONTIER_APP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/${PARLEMONTIER_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${PARLEMONTIER_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PM_ICON_DIR}/${PARLEMONTIER_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size IN LISTS PM_ICON_SIZES)
    install(FILES ${PM_ICON_DIR}/${size}x${size}/${PARLEMONTIER_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()

  # The fonts are compiled into App; redistributing them requires their licence.
  set(PM_COPYRIGHT ${CMAKE_BINARY_DIR}/copyright)
  file(WRITE ${PM_COPYRIGHT}
    "Parlemontier\n\n"
    "Parlemontier carries two typefaces, compiled into its App library, under the SIL Open Font\n"
    "License, Version 1.1: Plus Jakarta Sans and Fraunces. Their copyright notices and the\n"
    "licence follow.\n")
  foreach(face IN ITEMS PlusJakartaSans Fraunces)
    file(READ ${CMAKE_SOURCE_DIR}/assets/fonts/OFL-${face}.txt licence)
    file(APPEND ${PM_COPYRIGHT} "\n-------------------------------------------------------------------\n\n${licence}")
  endforeach()
  install(FILES ${PM_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/parlemontier)
endif()

# The .deb: `scripts/package` runs CPack in the build folder.
set(PARLEMONTIER_MAINTAINER "Parlemontier maintainers <maintainers@parlemontier.invalid>"
    CACHE STRING "Maintainer field of the .deb")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parlemontier)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Parlemontier)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Learn French by speaking it and prepare for the NCLC levels")
set(CPACK_PACKAGE_DESCRIPTION
    "Lessons, stories, games and exam rehearsals for adults who learn French, with every sentence\n spoken aloud, heard and scored word by word.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PARLEMONTIER_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debug information stays in the build folder; the package carries stripped files.
set(CPACK_STRIP_FILES ON)
# Linked libraries come from dpkg-shlibdeps; these are loaded at run time, where it cannot see:
# the French voice, the sound back end and its codecs, the faces the text falls back on (emoji,
# the marks ✓ ✕ ▸, the Hindi and Punjabi language names).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-speech-speechd-plugin, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, gstreamer1.0-pulseaudio, fonts-noto-color-emoji, fonts-dejavu-core, fonts-lohit-deva, fonts-lohit-guru")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher-espeak-ng")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
