# File dialogs of the platform behind the application's FileDialogPort (Qt's own dialog).
add_library(vantelo_platform_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/dialog_answer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/qt_file_dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/toolkit_translations.cpp
)
target_include_directories(vantelo_platform_dialogs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vantelo_platform_dialogs PUBLIC vantelo_core Qt6::Widgets QCoro6::Core)
