# The program's own code as a library, so that the tests link exactly what the
# application runs. Main.cpp alone belongs to the application target.
file(GLOB_RECURSE VOXLANE_CORE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/Source/App/*.cpp"     "${CMAKE_SOURCE_DIR}/Source/App/*.h"
    "${CMAKE_SOURCE_DIR}/Source/Project/*.cpp" "${CMAKE_SOURCE_DIR}/Source/Project/*.h"
    "${CMAKE_SOURCE_DIR}/Source/Edit/*.cpp"    "${CMAKE_SOURCE_DIR}/Source/Edit/*.h"
    "${CMAKE_SOURCE_DIR}/Source/Export/*.cpp"  "${CMAKE_SOURCE_DIR}/Source/Export/*.h"
    "${CMAKE_SOURCE_DIR}/Source/Effects/*.cpp" "${CMAKE_SOURCE_DIR}/Source/Effects/*.h"
    "${CMAKE_SOURCE_DIR}/Source/SoundPad/*.cpp" "${CMAKE_SOURCE_DIR}/Source/SoundPad/*.h"
    "${CMAKE_SOURCE_DIR}/Source/MIDI/*.cpp"    "${CMAKE_SOURCE_DIR}/Source/MIDI/*.h"
    "${CMAKE_SOURCE_DIR}/Source/MIDI/*.c"
    "${CMAKE_SOURCE_DIR}/Source/Platform/*.cpp" "${CMAKE_SOURCE_DIR}/Source/Platform/*.h")
list(FILTER VOXLANE_CORE_SOURCES EXCLUDE REGEX "/Source/App/Main\\.cpp$")
list(FILTER VOXLANE_CORE_SOURCES EXCLUDE REGEX "/Source/Platform/FileSync\\.(cpp|h)$")   # in the engine

add_library(voxlane_core STATIC ${VOXLANE_CORE_SOURCES})
target_include_directories(voxlane_core PUBLIC "${CMAKE_SOURCE_DIR}/Source")
target_link_libraries(voxlane_core
    PUBLIC voxlane_engine PkgConfig::EBUR128 PkgConfig::FFMPEG
    PRIVATE PkgConfig::X11 PkgConfig::GIO voxlane_flags)
voxlane_use_precompiled_headers(voxlane_core)

# This file asks JUCE for its X11 headers before including it, which a header
# included ahead of everything would have already decided against.
set_source_files_properties("${CMAKE_SOURCE_DIR}/Source/Platform/WindowOwnership.cpp"
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
