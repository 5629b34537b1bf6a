# vantelo-cli takes list: the take index, through LocalTakeRepository.
vantelo_cli_group(takes SOURCES takes_cli.cpp LIBS vantelo_storage)
