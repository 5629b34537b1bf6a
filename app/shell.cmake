# App shell: theme, shared widgets, navigator, the root application state and the library,
# import, settings, playback-cache and backup screens.
vantelo_area_library(vantelo_shell
  SOURCES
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
    ui/widgets/busy_indicator.cpp
    app/root_pages.cpp
    app/vantelo_app.cpp
  LIBS
    vantelo_core Qt6::Widgets QCoro6::Core
)
