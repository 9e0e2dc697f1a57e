# What `cmake --install` puts under the prefix beside the program: its
# manual page and the README.
include(GNUInstallDirs)

configure_file(${PROJECT_SOURCE_DIR}/doc/classno.1.in ${PROJECT_BINARY_DIR}/classno.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/classno.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A Debian package carries its manual pages compressed: the installation
# that cpack makes (Packaging.cmake sets CLASSNO_GZIP_MANUAL for it, and only
# for it) compresses the page as dh_compress would.
install(CODE "
  if(CLASSNO_GZIP_MANUAL)
    execute_process(
      COMMAND gzip -9nf \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/classno.1\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
