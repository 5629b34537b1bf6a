# vantelo-cli player probe VIDEO (the same command as vantelo-cli media probe VIDEO)
vantelo_cli_group(player
  SOURCES player_cli.cpp
  LIBS vantelo_platform_player vantelo_playback)
