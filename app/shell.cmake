# App shell: the root application state and the library, import, settings, playback-cache and
# backup screens. It links the features (the practice workspace among them); nothing links it.
vantelo_area_library(vantelo_shell
  SOURCES
    app/root_pages.cpp
    app/vantelo_app.cpp
    features/storage_management/playback_cache_service.h
    features/storage_management/presentation/playback_cache_card.cpp
    features/settings/presentation/widgets/settings_card.cpp
    features/settings/presentation/widgets/app_info_card.cpp
    features/settings/presentation/screens/licence_page.cpp
    features/settings/presentation/screens/settings_screen.cpp
    features/library_backup/presentation/library_backup_screen.cpp
    features/media_library/presentation/widgets/library_format.cpp
    features/media_library/presentation/widgets/pack_cover.cpp
    features/media_library/presentation/widgets/pack_menu.cpp
    features/media_library/presentation/widgets/pack_tile.cpp
    features/media_library/presentation/widgets/pack_grid.cpp
    features/media_library/presentation/widgets/empty_hero.cpp
    features/media_library/presentation/screens/import_video_screen.cpp
    features/media_library/presentation/screens/practice_launcher.cpp
    features/media_library/presentation/screens/media_library_screen.cpp
    app/bootstrap.cpp
  LIBS
    vantelo_core vantelo_ui vantelo_guide vantelo_domain vantelo_storage vantelo_media vantelo_backup
    vantelo_playback vantelo_practice
    Qt6::Widgets QCoro6::Core
)

# What the licence page lists: the versions of the libraries this build links. (The host's
# click engine links ALSA; its version is looked up here as the host is configured later.)
pkg_check_modules(VANTELO_LICENCE_ALSA QUIET alsa)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/features/settings/presentation/screens/licence_page.cpp
  PROPERTIES COMPILE_DEFINITIONS
  "VANTELO_VERSION=\"${PROJECT_VERSION}\";VANTELO_QT_VERSION=\"${Qt6_VERSION}\";VANTELO_QCORO_VERSION=\"${QCoro6_VERSION}\";VANTELO_JSON_VERSION=\"${nlohmann_json_VERSION}\";VANTELO_OPENSSL_VERSION=\"${OPENSSL_VERSION}\";VANTELO_MPV_VERSION=\"${MPV_VERSION}\";VANTELO_FFMPEG_VERSION=\"${FFMPEG_libavformat_VERSION}\";VANTELO_PORTAUDIO_VERSION=\"${PORTAUDIO_VERSION}\";VANTELO_ALSA_VERSION=\"${VANTELO_LICENCE_ALSA_VERSION}\"")

# The feedback address shown and copied by the settings screen: a setting of the build.
set(VANTELO_FEEDBACK_EMAIL "feedback@vantelo.app" CACHE STRING "Feedback address shown in the settings")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/app/bootstrap.cpp
  PROPERTIES COMPILE_DEFINITIONS "VANTELO_FEEDBACK_EMAIL=\"${VANTELO_FEEDBACK_EMAIL}\"")
