# flagwatch.exe for Windows users: nothing to install. CPack's ZIP generator
# makes a folder with the exe, a short README and the licence:
#
#   cpack -G ZIP (in build-windows/)

# Text files in Windows' line endings, so that any editor there shows them.
configure_file(packaging/windows/README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(TARGETS flagwatch RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt ${CMAKE_BINARY_DIR}/packaging/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME flagwatch)
set(CPACK_PACKAGE_VENDOR "The flagwatch developers")
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
