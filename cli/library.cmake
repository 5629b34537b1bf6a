# vantelo-cli library {list|import|rename|delete}: the pack library, through LocalPackRepository.
vantelo_cli_group(library SOURCES library_cli.cpp LIBS vantelo_storage vantelo_host_media)
