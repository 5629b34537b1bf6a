# The practice key monitor: Space, comma and period reach the practice screen on `vantelo/keys`.
add_library(vantelo_host_keys STATIC
  ${CMAKE_CURRENT_LIST_DIR}/keys/practice_key_monitor.cpp)
target_include_directories(vantelo_host_keys PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_host_keys PUBLIC vantelo_core vantelo_ui Qt6::Widgets QCoro6::Core)
