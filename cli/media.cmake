# vantelo-cli media extract-wav VIDEO [--max-sec S] [--sample-rate R]
# vantelo-cli media thumbnail VIDEO OUT.jpg
vantelo_cli_group(media
  SOURCES media_cli.cpp
  LIBS vantelo_host_media)
