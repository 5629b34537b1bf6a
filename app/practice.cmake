# Practice workspace: the session record, its view model, the practice screen and its pieces.
vantelo_area_library(vantelo_practice
  SOURCES
    features/practice/domain/entities/practice_session.cpp
  LIBS
    vantelo_core Qt6::Widgets
)
