# `cpack -G DEB` in a build directory: the Debian package of what
# `cmake --install` installs, under /usr, with the library dependencies that
# dpkg-shlibdeps finds (it needs the dpkg-dev and file packages). Debian's
# hardening flags come as for any Debian build, from dpkg-buildflags in
# CXXFLAGS and LDFLAGS when the build directory is configured (README).

# Who answers for the package: the role address of its maintainers, in the
# package's Maintainer field and its Debian changelog. The one place to set
# it (cmake -DCLASSNO_PACKAGE_MAINTAINER="Name <address>").
set(CLASSNO_PACKAGE_MAINTAINER
  "classno maintainers <maintainers@users.noreply.c-seed-77b64e30.example>"
  CACHE STRING "The Maintainer of the Debian package: a role address, Name <address>")
set(CLASSNO_DEBIAN_RELEASE 1 CACHE STRING "The Debian revision of the package")

# The package's Debian changelog: one entry, for this version and revision,
# by its Maintainer.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CLASSNO_DEBIAN_RELEASE})
configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.Debian.in
  ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)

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
or, with --encoding, in any codeset that iconv knows (UTF-8, say). Given
numbers or ranges on its command line, it answers each in one line of
plain columns instead, for scripts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CLASSNO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The installation that the package is made of does what Debian's helpers
# do beyond it (Install.cmake): the manual page and the changelog
# compressed, the program without its .comment and .note sections.
set(CPACK_CUSTOM_INSTALL_VARIABLES CLASSNO_DEBIAN_INSTALL=ON)

include(CPack)
