# Read by ctest after the discovered tests: the environment as one list, which the discovery's
# PROPERTIES cannot pass whole (each ; there starts a new property argument).
if(DEFINED vfw_tests_TESTS)
  set_tests_properties(${vfw_tests_TESTS} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;GLIMRA_VIDEO_SOURCE=testpattern;GLIMRA_AUDIO_SOURCE=tone")
endif()
