# vantelo-cli player probe VIDEO (the same command as vantelo-cli media probe VIDEO)
# The command runs in a module of its own (libvantelo_cli_player.so beside the program, or in its
# private library folder once installed), opened only when the command is given: the player's
# libraries (libmpv, Qt Widgets and OpenGL and all they bring) are then not loaded by the other
# commands, whose start they would slow down.
add_library(vantelo_cli_player MODULE
  ${CMAKE_CURRENT_LIST_DIR}/player_cli.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_support.cpp)
target_include_directories(vantelo_cli_player PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_cli_player PRIVATE
  vantelo_platform_player vantelo_playback vantelo_backup vantelo_storage vantelo_core)
target_link_options(vantelo_cli_player PRIVATE -Wl,--no-undefined)
set_target_properties(vantelo_cli_player PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/cli
  CXX_VISIBILITY_PRESET hidden)
vantelo_cli_group(player
  SOURCES player_module.cpp
  LIBS ${CMAKE_DL_LIBS})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/player_module.cpp PROPERTIES COMPILE_DEFINITIONS
  "VANTELO_CLI_PLAYER_MODULE=\"$<TARGET_FILE_NAME:vantelo_cli_player>\";VANTELO_MODULE_DIR_FROM_BIN=\"${VANTELO_MODULE_DIR_FROM_BIN}\"")
