# flagwatch installed as a desktop program on Linux: the executable, its
# desktop entry, its icon in the hicolor theme, AppStream metadata, a manual
# page and the docs; and the Debian package that CPack makes of them:
#
#   cmake --install build [--prefix /usr]       cpack -G DEB (in build/)

include(GNUInstallDirs)

set(packaging ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/linux/flagwatch.desktop.in ${packaging}/${FLAGWATCH_APP_ID}.desktop @ONLY)
configure_file(packaging/linux/flagwatch.metainfo.xml.in ${packaging}/${FLAGWATCH_APP_ID}.metainfo.xml @ONLY)
configure_file(packaging/linux/flagwatch.1 ${packaging}/flagwatch.1 @ONLY)
execute_process(COMMAND date -u -R -d "${FLAGWATCH_RELEASE_DATE}" OUTPUT_VARIABLE FLAGWATCH_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(packaging/linux/changelog.in ${packaging}/changelog @ONLY)

# The icon at the sizes that launchers and task bars ask for, drawn from
# MAINICON: whole multiples pixel for pixel, the rest averaged; and as SVG.
find_program(CONVERT convert REQUIRED)
set(FLAGWATCH_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_files ${packaging}/icons/scalable.svg)
set(icon_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging}/icons
  COMMAND ${CMAKE_COMMAND} -DXPM=${PROJECT_SOURCE_DIR}/src/icons/MAINICON.xpm -DSVG=${packaging}/icons/scalable.svg
          -P ${PROJECT_SOURCE_DIR}/cmake/xpm_to_svg.cmake)
foreach(size IN LISTS FLAGWATCH_ICON_SIZES)
  math(EXPR whole "${size} % 32")
  if(whole EQUAL 0)
    set(filter point)
  else()
    set(filter box)
  endif()
  list(APPEND icon_files ${packaging}/icons/${size}.png)
  list(APPEND icon_commands COMMAND ${CONVERT} ${PROJECT_SOURCE_DIR}/src/icons/MAINICON.xpm -filter ${filter}
       -resize ${size}x${size} PNG32:${packaging}/icons/${size}.png)
endforeach()
# Debian wants its manual pages and changelogs compressed, reproducibly.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${icon_files} ${packaging}/flagwatch.1.gz ${packaging}/changelog.gz
  ${icon_commands}
  COMMAND ${GZIP} -9nkf ${packaging}/flagwatch.1 ${packaging}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/src/icons/MAINICON.xpm ${PROJECT_SOURCE_DIR}/cmake/xpm_to_svg.cmake
          ${packaging}/flagwatch.1 ${packaging}/changelog
  COMMENT "Making the icons, the manual page and the changelog")
add_custom_target(flagwatch_desktop_files ALL DEPENDS ${icon_files} ${packaging}/flagwatch.1.gz)

install(TARGETS flagwatch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The compilers' signatures that every object carries are of no use installed.
install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/flagwatch\")")
install(FILES ${packaging}/${FLAGWATCH_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${FLAGWATCH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS FLAGWATCH_ICON_SIZES)
  install(FILES ${packaging}/icons/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${FLAGWATCH_APP_ID}.png)
endforeach()
install(FILES ${packaging}/icons/scalable.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${FLAGWATCH_APP_ID}.svg)
install(FILES ${packaging}/flagwatch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${packaging}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME flagwatch)
set(CPACK_PACKAGE_VENDOR "The flagwatch developers")
set(CPACK_PACKAGE_CONTACT "${FLAGWATCH_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "A small desktop indicator. Its window holds two buttons, 1 and 0. Once a
second it reads the first byte of the file Name.dat in its working directory
and enables the button of that digit, disabling the other; any other byte
changes nothing. A read that fails is shown in a message box while polling
goes on.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are those of the shared libraries that the program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
