cmake_minimum_required(VERSION 3.25)
# Runs the layer check (cmake/CheckLayer.cmake) on each fixture in
# FIXTURES, checked as a source of the layer its case names: every fixture
# with a bad include must fail it, naming that fixture; the good ones must
# pass. Run as
#   cmake -DCHECK=<CheckLayer.cmake> -DROOT=<src> -DFIXTURES=<folder>
#         -DWORK=<folder> -P CheckLayerTest.cmake

# fixture                            layer    built on         portable  passes
set(cases
  "good_posix.cc                     posix    console,runtime  OFF       YES"
  "good_portable.cc                  console  runtime          ON        YES"
  "angle_include_of_a_layer.cc       posix    console,runtime  OFF       NO"
  "quoted_include_of_a_layer_above.cc console runtime          ON        NO"
  "os_header_in_a_portable_layer.cc  runtime  -                ON        NO"
  "dot_dot_in_quotes.cc              console  runtime          ON        NO"
  "dot_dot_in_angle_brackets.cc      posix    console,runtime  OFF       NO"
  "absolute_path.cc                  posix    console,runtime  OFF       NO"
  "include_through_a_macro.cc        console  runtime          ON        NO"
  "digraph_directive.cc              posix    console,runtime  OFF       NO"
  "spliced_directive.cc              posix    console,runtime  OFF       NO"
  "comments_in_the_directive.cc      posix    console,runtime  OFF       NO"
)

file(MAKE_DIRECTORY "${WORK}")
set(wrong "")
foreach(case IN LISTS cases)
  string(REGEX MATCHALL "[^ ]+" fields "${case}")
  list(GET fields 0 fixture)
  list(GET fields 1 layer)
  list(GET fields 2 below)
  list(GET fields 3 portable)
  list(GET fields 4 passes)
  set(allowed "${layer}")
  if(NOT below STREQUAL "-")
    string(REPLACE "," ";" below "${below}")
    list(APPEND allowed ${below})
  endif()
  set(stamp "${WORK}/${fixture}.checked")
  file(REMOVE "${stamp}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -DLAYER=${layer} "-DALLOWED=${allowed}" -DPORTABLE=${portable}
            -DROOT=${ROOT} -DSOURCES=${FIXTURES}/${fixture} -DSTAMP=${stamp} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(passes)
    if(NOT result EQUAL 0 OR NOT EXISTS "${stamp}")
      string(APPEND wrong "\n  ${fixture} was refused:\n${errors}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND wrong "\n  ${fixture} passed")
  elseif(NOT errors MATCHES "${fixture}: ")
    # Refused, but not for an include of its own: the check itself failed.
    string(APPEND wrong "\n  ${fixture} was refused without naming it:\n${errors}")
  else()
    message(STATUS "${fixture}: refused as it must be")
  endif()
endforeach()

if(wrong)
  message(FATAL_ERROR "the layer check judged wrongly:${wrong}")
endif()
