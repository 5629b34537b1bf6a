vantelo_area_library(vantelo_core
  SOURCES
    core/errors.cpp
    core/json/json_io.cpp
    core/time/local_date_time.cpp
    core/time/clock.cpp
    core/async/serial_queue.cpp
    core/channel/channel_registry.cpp
    core/channel/method_channel.cpp
    core/fs/durable_file.cpp
    core/fs/file_copy.cpp
    core/fs/file_lock.cpp
    core/fs/outside_write_note.cpp
    core/fs/paths.cpp
    core/fs/library_bounds.cpp
  LIBS
    Qt6::Core Qt6::Concurrent QCoro6::Core nlohmann_json::nlohmann_json
)
