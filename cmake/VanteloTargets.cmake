# Helpers shared by every area's CMake fragment.

# vantelo_area_library(NAME SOURCES ... LIBS ...)
# One static library per area of the application; vantelo_app links them all into one shared
# library, while tests link only the areas they exercise.
function(vantelo_area_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY VANTELO_APP_AREAS ${name})
endfunction()

# vantelo_gtest(NAME SOURCES ... LIBS ... [GUI] [SERIAL] [NO_PCH] [ENV K=V ...] [LABELS l ...])
# A test executable with the shared test main (a Qt application object exists during tests).
# It builds with the tests' shared precompiled header unless NO_PCH: a test compiled with other
# feature macros (a library's -D_REENTRANT, say) cannot use it.
# Label "e2e" (real windows) and "device" (real sound or camera devices) keep a test out of the
# sanitizer run; with VANTELO_E2E_TESTS off they are not even built.
function(vantelo_gtest name)
  cmake_parse_arguments(ARG "GUI;SERIAL;NO_PCH" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  if(NOT VANTELO_E2E_TESTS AND ("e2e" IN_LIST ARG_LABELS OR "device" IN_LIST ARG_LABELS))
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE vantelo_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE vantelo_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_NO_PCH)
  elseif(ARG_GUI AND TARGET vantelo_test_pch_gui)
    target_precompile_headers(${name} REUSE_FROM vantelo_test_pch_gui)
  elseif(TARGET vantelo_test_pch_core)
    target_precompile_headers(${name} REUSE_FROM vantelo_test_pch_core)
  endif()
  if(NOT ARG_NO_PCH AND (TARGET vantelo_test_pch_core OR TARGET vantelo_test_pch_gui))
    # The generated moc file is empty for most tests: loading the header would cost it more
    # than it saves.
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
      TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  # Tests on the real sound device record what every player in the machine plays, so they run
  # alone: another test's sound would land in their recording.
  # SERIAL: tests that start several programs and time what they do with one another.
  set(serial ${ARG_SERIAL})
  if("device" IN_LIST ARG_LABELS)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  # The list-valued properties are set by a script that runs after the discovered tests are
  # added: gtest_discover_tests splits every list it is given as PROPERTIES, so only the first
  # environment entry and the first label would survive.
  set(env "QT_QPA_PLATFORM=offscreen" "VANTELO_TEST_BIN_DIR=${CMAKE_BINARY_DIR}" ${ARG_ENV})
  set(labels unit ${ARG_LABELS})
  set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${properties_file}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT [==[${env}]==]\n"
    "    LABELS [==[${labels}]==]\n"
    "    RUN_SERIAL ${serial})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
endfunction()

# vantelo_fuzzer(NAME SOURCES ... LIBS ... [SEEDS dir])
# A libFuzzer target (built only with -DVANTELO_FUZZ=ON) and a short CTest run over its seeds.
function(vantelo_fuzzer name)
  if(NOT VANTELO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vantelo_fuzzers ${name})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  set(seeds "")
  if(ARG_SEEDS)
    set(seeds ${ARG_SEEDS})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            sh -c "mkdir -p '${corpus}' && exec '$<TARGET_FILE:${name}>' -max_total_time=10 -timeout=10 -rss_limit_mb=2048 '${corpus}' ${seeds}")
  set_tests_properties(${name} PROPERTIES LABELS "fuzz")
endfunction()
