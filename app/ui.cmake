# The shared toolkit: theme, style, icons, buttons, dialogs, panels, the navigator and the other
# widgets every screen is built from. It knows no feature; the features and the shell link it.
vantelo_area_library(vantelo_ui
  SOURCES
    ui/theme/vantelo_colors.h
    ui/theme/vantelo_theme.cpp
    ui/theme/vantelo_style.cpp
    ui/widgets/va_icons.cpp
    ui/widgets/route_completion.cpp
    ui/widgets/modal_route.cpp
    ui/widgets/navigator.cpp
    ui/widgets/desktop_window_frame.cpp
    ui/widgets/flow_row_layout.cpp
    ui/widgets/va_buttons.cpp
    ui/widgets/va_app_bar.cpp
    ui/widgets/va_dialog.cpp
    ui/widgets/va_panel.cpp
    ui/widgets/va_action_button.cpp
    ui/widgets/va_mode_tab.cpp
    ui/widgets/va_accessibility.cpp
    ui/widgets/busy_indicator.cpp
    ui/widgets/practice_speed_control.cpp
    ui/widgets/text_input_focus.cpp
    ui/widgets/scroll_column_page.cpp
  LIBS
    vantelo_core Qt6::Widgets QCoro6::Core
)

# The usage guide sheet, shown from the settings screen and from the practice screen's help
# button: below both, so that the practice workspace does not need the shell.
vantelo_area_library(vantelo_guide
  SOURCES
    features/settings/presentation/widgets/usage_guide_sheet.cpp
  LIBS
    vantelo_ui Qt6::Widgets QCoro6::Core
)
