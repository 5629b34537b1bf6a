# The practice key monitor: the practice shortcuts reach the practice screen on `vantelo/keys`.
# The keys themselves are the practice screen's shortcut table (vantelo_practice).
add_library(vantelo_host_keys STATIC
  ${CMAKE_CURRENT_LIST_DIR}/keys/practice_key_monitor.cpp)
target_include_directories(vantelo_host_keys PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_host_keys PUBLIC vantelo_core vantelo_ui vantelo_practice Qt6::Widgets QCoro6::Core)
