cmake_minimum_required(VERSION 3.25)
# Checks the includes of one layer's sources: run as
#   cmake -DLAYER=<folder> -DALLOWED=<folder;folder...> -DPORTABLE=ON|OFF
#         -DROOT=<folder> -DSOURCES=<file;file...> -DSTAMP=<file>
#         -P CheckLayer.cmake
# The folders in ROOT are the layers. An include of a header of the program
# (quoted, or in angle brackets beginning with a layer's folder) must name a
# header of the layer itself or of a layer it is built on. A portable layer
# may include besides only the C++ standard library: no header of the
# operating system, the C library's own or a third party's. Every include
# must be a literal path that stays inside the folders it names: none
# through a macro, none with "..", none absolute.
#
# Each line is read as the preprocessor reads it: a backslash at its end
# joins the next line, a comment on it is a blank, and "%:" is "#".
set(standard_headers
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
  complex concepts condition_variable coroutine deque exception execution
  expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits
  list locale map memory memory_resource mutex new numbers numeric optional
  ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token
  streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray
  variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp
  csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype)

set(layers "")
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${ROOT}/${entry}")
    list(APPEND layers "${entry}")
  endif()
endforeach()

set(failures "")
foreach(source IN LISTS SOURCES)
  file(READ "${source}" text)
  # The directives become the elements of a list: no byte of the text may
  # separate or group its elements (none of these is in a header's path).
  string(REGEX REPLACE "[][;]" " " text "${text}")
  string(REGEX REPLACE "\\\\\r?\n" "" text "\n${text}")
  set(comment "/[*]([^*]|[*]+[^*/])*[*]+/")
  string(REGEX MATCHALL "\n[ \t]*(${comment}[ \t]*)*(#|%:)[^\n]*" directives "${text}")
  foreach(directive IN LISTS directives)
    string(REGEX REPLACE "${comment}" " " directive "${directive}")
    if(NOT directive MATCHES "^\n[ \t]*(#|%:)[ \t]*(include|import)")
      continue()
    endif()
    string(STRIP "${directive}" shown)
    if(directive MATCHES "^\n[ \t]*(#|%:)[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_2}")
      set(named "\"${header}\"")
      set(own ON)
    elseif(directive MATCHES "^\n[ \t]*(#|%:)[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_2}")
      set(named "<${header}>")
      string(REGEX MATCH "^[^/]+/" folder "${header}")
      string(REGEX REPLACE "/$" "" folder "${folder}")
      if(folder AND folder IN_LIST layers)
        set(own ON)
      else()
        set(own OFF)
      endif()
    else()
      string(APPEND failures "\n  ${source}: `${shown}` is not the include of a literal path")
      continue()
    endif()
    if(header MATCHES "^/" OR header MATCHES "(^|/)[.][.](/|$)")
      string(APPEND failures "\n  ${source}: ${named} is a path that leaves the folders it names")
    elseif(own)
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(NOT header MATCHES "/" OR NOT folder IN_LIST ALLOWED)
        string(APPEND failures "\n  ${source}: ${named} is outside ${LAYER} and the layers it is built on (${ALLOWED})")
      endif()
    elseif(PORTABLE AND NOT header IN_LIST standard_headers)
      string(APPEND failures "\n  ${source}: ${named} is not a C++ standard header; the ${LAYER} layer is portable")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "layer ${LAYER}:${failures}")
endif()
file(TOUCH "${STAMP}")
