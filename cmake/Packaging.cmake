# `cpack -G DEB` in a build directory: the Debian package of what
# `cmake --install` installs, under /usr, with the library dependencies that
# dpkg-shlibdeps finds (it needs the dpkg-dev and file packages).
set(CLASSNO_PACKAGE_MAINTAINER
  "classno maintainers <maintainers@users.noreply.c-seed-77b64e30.example>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "interactive calculator for class numbers of imaginary quadratic fields")
set(CPACK_PACKAGE_DESCRIPTION
  "At its prompt the user types a number N. The program searches upward from
N, up to 1,000,000, for the first number whose negative is a fundamental
discriminant, shows that number with its factors, and computes the class
number of its field with Dirichlet's class number formula.

It runs in a terminal with its own screen and line editor, and with its
standard input and output redirected, where its texts are Shift-JIS bytes
or, with --encoding, in any codeset that iconv knows (UTF-8, say).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CLASSNO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_CUSTOM_INSTALL_VARIABLES CLASSNO_GZIP_MANUAL=ON)

include(CPack)
