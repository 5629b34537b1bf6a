# vantelo-cli camera list
# vantelo-cli camera record --seconds N OUT.mp4
vantelo_cli_group(camera
  SOURCES camera_cli.cpp
  LIBS vantelo_platform_camera)
