# vantelo-cli player probe VIDEO
vantelo_cli_group(player
  SOURCES player_cli.cpp
  LIBS vantelo_platform_player vantelo_playback)
