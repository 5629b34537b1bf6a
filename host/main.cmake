# The host executable `vantelo`: main, the main window and the composition root that registers
# the media components and then the channel handlers of the host.
add_executable(vantelo
  ${CMAKE_CURRENT_LIST_DIR}/app/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/main_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/host_registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/exit_after_library_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/single_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/command_line_info.cpp
)
target_compile_definitions(vantelo PRIVATE
  VANTELO_VERSION="${PROJECT_VERSION}" VANTELO_BUILD="${VANTELO_BUILD_NUMBER}")
target_include_directories(vantelo PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# vantelo_app comes first: the host's own libraries then take the application's shared objects
# from it instead of linking second copies of the areas they use.
target_link_libraries(vantelo PRIVATE
  vantelo_app
  vantelo_host_lazy_media
  vantelo_host_local_files
  vantelo_host_beat_cues
  vantelo_host_keys
  vantelo_platform_dialogs
  vantelo_platform_player_setup
  Qt6::Widgets Qt6::Network QCoro6::Core)
set_target_properties(vantelo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/host)
# The player and FFmpeg work come from the media module beside the program.
add_dependencies(vantelo vantelo_media_module)
