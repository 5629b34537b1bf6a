# Run by the CTest test format.check: fails when a source file is not formatted as the pinned
# clang-format (.clang-format) would format it, naming the files.
set(globs "")
foreach(dir IN ITEMS app host platform cli tests bench fuzz)
  list(APPEND globs ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cpp)
endforeach()
file(GLOB_RECURSE sources ${globs})
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result
  ERROR_VARIABLE problems)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*error: code should be clang-formatted[^\n]*" lines "${problems}")
  list(LENGTH lines count)
  string(REPLACE ";" "\n" shown "${lines}")
  message(FATAL_ERROR "${count} place(s) not formatted (run the `format` target):\n${shown}")
endif()
message(STATUS "sources formatted")
