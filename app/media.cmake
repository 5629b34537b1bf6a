# Media clients of the application: the local files bridge (host channel "vantelo/local_files")
# and the practice video picker (the platform's file-open dialog behind FileDialogPort).
vantelo_area_library(vantelo_media
  SOURCES
    infrastructure/storage/local_file_bridge.cpp
    infrastructure/media/practice_video_picker.cpp
  LIBS
    vantelo_core
)
