# Source formatting with the pinned clang-format (Debian clang-format 14, settings in
# .clang-format): `format` rewrites the sources in place, `format-check` fails when a file is not
# formatted. Another major version formats differently, so the targets refuse it.
find_program(VANTELO_CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT VANTELO_CLANG_FORMAT)
  return()
endif()
execute_process(COMMAND ${VANTELO_CLANG_FORMAT} --version OUTPUT_VARIABLE clang_format_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT clang_format_version MATCHES "version 14\\.")
  message(STATUS "No format targets: ${VANTELO_CLANG_FORMAT} is not clang-format 14 (${clang_format_version})")
  return()
endif()
set(format_globs "")
foreach(dir IN ITEMS app host platform cli tests bench fuzz)
  list(APPEND format_globs ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
endforeach()
file(GLOB_RECURSE format_sources CONFIGURE_DEPENDS ${format_globs})
add_custom_target(format
  COMMAND ${VANTELO_CLANG_FORMAT} -i --style=file ${format_sources}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Formatting the sources"
  VERBATIM)
add_custom_target(format-check
  COMMAND ${VANTELO_CLANG_FORMAT} --dry-run --Werror --style=file ${format_sources}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Checking the formatting of the sources"
  VERBATIM)
# The same check under CTest, so a change that is not formatted fails the test command. The
# list of files is taken when the tests run, so files added since the last configure count too.
# Called once testing is enabled.
set(VANTELO_FORMAT_TEST ON)
function(vantelo_format_test)
  add_test(NAME format.check
    COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${VANTELO_CLANG_FORMAT} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_format.cmake)
  set_tests_properties(format.check PROPERTIES LABELS unit)
endfunction()
