# What `cmake --install` puts under the prefix beside the program: its
# manual page, the user's guide (the README of the installed program, not
# the developers' one) and the licence.
include(GNUInstallDirs)

configure_file(${PROJECT_SOURCE_DIR}/doc/classno.1.in ${PROJECT_BINARY_DIR}/classno.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/classno.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/user-readme.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME README.md)

# The licence as a machine-readable Debian copyright file (which a Debian
# package must carry), made from LICENSE so that the two never differ: the
# copyright line, then the licence's text (Debian's name for the MIT
# licence is Expat), each line indented by one blank and an empty line
# written " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE classno_license)
if(NOT classno_license MATCHES "Copyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()
set(classno_copyright ${CMAKE_MATCH_1})
string(FIND "${classno_license}" "Permission is hereby granted" classno_text_start)
string(SUBSTRING "${classno_license}" ${classno_text_start} -1 classno_license_text)
string(STRIP "${classno_license_text}" classno_license_text)
string(REPLACE "\n\n" "\n.\n" classno_license_text "${classno_license_text}")
string(REPLACE "\n" "\n " classno_license_text "${classno_license_text}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${classno_copyright}\n"
  "License: Expat\n"
  " ${classno_license_text}\n")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A Debian package carries its manual pages compressed: the installation
# that cpack makes (Packaging.cmake sets CLASSNO_GZIP_MANUAL for it, and only
# for it) compresses the page as dh_compress would.
install(CODE "
  if(CLASSNO_GZIP_MANUAL)
    execute_process(
      COMMAND gzip -9nf \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/classno.1\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
