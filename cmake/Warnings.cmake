# The compiler warnings of the project's own code, as the INTERFACE target
# classno_warnings that a target links to be built with them.
#
# They are errors only with CLASSNO_WERROR, which the project's test script
# turns on: a user's compiler that warns about something new still builds
# the program.
option(CLASSNO_WERROR "Treat compiler warnings as errors" OFF)

add_library(classno_warnings INTERFACE)
target_compile_options(classno_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)
if(CLASSNO_WERROR)
  target_compile_options(classno_warnings INTERFACE -Werror)
endif()
# GCC 12 at -O3 warns of overlapping copies inside std::string's own
# inlined code (a false report its next release no longer makes): it stays a
# warning there, not an error.
if(CLASSNO_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(classno_warnings INTERFACE -Wno-error=restrict)
endif()
