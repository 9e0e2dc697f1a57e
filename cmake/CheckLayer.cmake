cmake_minimum_required(VERSION 3.25)
# Checks the includes of one layer's sources: run as
#   cmake -DLAYER=<folder> -DALLOWED=<folder;folder...> -DPORTABLE=ON|OFF
#         -DSOURCES=<file;file...> -DSTAMP=<file> -P CheckLayer.cmake
# A quoted include must name a header of the layer itself or of a layer it
# is built on. A portable layer may include only the C++ standard library:
# no header of the operating system, the C library's own or a third party's.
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

set(failures "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(NOT header MATCHES "/" OR NOT folder IN_LIST ALLOWED)
        string(APPEND failures "\n  ${source}: \"${header}\" is outside ${LAYER} and the layers it is built on (${ALLOWED})")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      if(PORTABLE AND NOT header IN_LIST standard_headers)
        string(APPEND failures "\n  ${source}: <${header}> is not a C++ standard header; the ${LAYER} layer is portable")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "layer ${LAYER}:${failures}")
endif()
file(TOUCH "${STAMP}")
