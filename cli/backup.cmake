# vantelo-cli backup export TARGET | estimate | inspect ARCHIVE | restore ARCHIVE | recover [--root DIR]
vantelo_cli_group(backup
  SOURCES backup_cli.cpp
  LIBS vantelo_backup)
