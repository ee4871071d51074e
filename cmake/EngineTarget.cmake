# The audio engine: Source/Engine, namespace tracktion_engine, one folder per
# concern (core, audio_files, model, editing, plugins, playback, devices, render).
file(GLOB_RECURSE VOXLANE_ENGINE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/Source/Engine/*.cpp"
    "${CMAKE_SOURCE_DIR}/Source/Engine/*.h")

# The engine writes the program's own XML files (projects, settings) through the
# platform's file sync, which needs only the system; built here, the rest of the
# program shares it.
list(APPEND VOXLANE_ENGINE_SOURCES
    "${CMAKE_SOURCE_DIR}/Source/Platform/FileSync.cpp" "${CMAKE_SOURCE_DIR}/Source/Platform/FileSync.h")

add_library(voxlane_engine STATIC ${VOXLANE_ENGINE_SOURCES})
target_include_directories(voxlane_engine PUBLIC "${CMAKE_SOURCE_DIR}/Source")
target_link_libraries(voxlane_engine
    PUBLIC voxlane_juce PkgConfig::SOUNDTOUCH
    PRIVATE voxlane_flags PkgConfig::SOXR)
voxlane_use_precompiled_headers(voxlane_engine)
