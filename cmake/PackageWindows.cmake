# flagwatch.exe for Windows users, in two packages made by CPack from the
# same install tree (cpack in build-windows/ makes both):
#
#   flagwatch-1.0-windows-x64.zip   a folder with the exe, a short README and
#                                   the licence: nothing to install
#   flagwatch-1.0-windows-x64.exe   the installer (NSIS, 64-bit): the same
#                                   files, a Start-menu shortcut and an entry
#                                   in the list of installed programs
#
# The installer's script is packaging/windows/NSIS.template.in, which CPack's
# NSIS generator fills in and hands to makensis (Debian's nsis).

# Text files in Windows' line endings, so that any editor there shows them.
configure_file(packaging/windows/README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(TARGETS flagwatch RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME flagwatch)
set(CPACK_PACKAGE_VENDOR "The flagwatch developers")
set(CPACK_SYSTEM_NAME windows-x64)
# The name of both, which the tests find them by.
set(FLAGWATCH_WINDOWS_PACKAGE flagwatch-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_FILE_NAME ${FLAGWATCH_WINDOWS_PACKAGE})

# The installer. Its template is found in CPACK_MODULE_PATH.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
set(CPACK_PACKAGE_INSTALL_DIRECTORY flagwatch)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY flagwatch)
set(CPACK_NSIS_PACKAGE_NAME flagwatch)
set(CPACK_NSIS_DISPLAY_NAME flagwatch)
set(CPACK_NSIS_MUI_ICON ${FLAGWATCH_ICO})
set(CPACK_NSIS_MUI_UNIICON ${FLAGWATCH_ICO})
set(CPACK_FLAGWATCH_VERSION_QUAD ${FLAGWATCH_VERSION_QUAD})
# The picture beside the installer's welcome and finish pages (164 x 314, the
# size that NSIS's Modern UI gives it): MAINICON four times as large, pixel
# for pixel, on a pale sky.
set(FLAGWATCH_SIDE_PICTURE ${CMAKE_BINARY_DIR}/packaging/installer-side.bmp)
add_custom_command(OUTPUT ${FLAGWATCH_SIDE_PICTURE}
  COMMAND ${CONVERT} -size 164x314 "gradient:#FFFFFF-#C8DAEC"
          ( ${CMAKE_BINARY_DIR}/icons/MAINICON.png -filter point -resize 400% )
          -gravity north -geometry +0+72 -composite -type TrueColor BMP3:${FLAGWATCH_SIDE_PICTURE}
  DEPENDS ${FLAGWATCH_ICO}
  COMMENT "Making the installer's picture"
  VERBATIM)
add_custom_target(flagwatch_installer_picture ALL DEPENDS ${FLAGWATCH_SIDE_PICTURE})
set(CPACK_FLAGWATCH_SIDE_PICTURE ${FLAGWATCH_SIDE_PICTURE})
set(CPACK_FLAGWATCH_COPYRIGHT ${FLAGWATCH_COPYRIGHT})
include(CPack)
