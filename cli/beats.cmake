# vantelo-cli beats analyze FILE   (a WAV file, or a video whose sound is extracted first)
vantelo_cli_group(beats
  SOURCES beats_cli.cpp
  LIBS vantelo_beats vantelo_host_media)
