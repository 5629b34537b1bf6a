# The practice timeline's sound envelope: the host's decoding over the "vantelo/beats" channel
# and the library's cache of envelopes (a file per video in "waveform_cache").
vantelo_area_library(vantelo_waveform
  SOURCES
    features/practice/data/waveform_cache.cpp
    features/practice/application/services/waveform_service.cpp
  LIBS
    vantelo_beats vantelo_domain vantelo_core Qt6::Core QCoro6::Core
)
