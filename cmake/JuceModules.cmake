# JUCE from Debian's juce-modules-source, compiled once into voxlane_juce.
#
# voxlane_juce_config owns every JUCE_* definition; voxlane_juce re-exports its
# include paths and definitions so that every target linking it sees the same
# module configuration.

find_package(JUCE CONFIG REQUIRED)

add_library(voxlane_juce_config INTERFACE)

# Every target compiles with -pthread, as some system libraries' flags ask
# (GIO's among them): the precompiled JUCE header is only used by files
# compiled with the same definitions as its own, _REENTRANT included.
target_compile_options(voxlane_juce_config INTERFACE -pthread)
target_link_options(voxlane_juce_config INTERFACE -pthread)
target_compile_definitions(voxlane_juce_config INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_LAME_AUDIO_FORMAT=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_APPLICATION_NAME_STRING="ORVANT Voxlane"
    JUCE_APPLICATION_VERSION_STRING="1.1.0")

add_library(voxlane_juce STATIC)
target_link_libraries(voxlane_juce
    PRIVATE
        juce::juce_core
        juce::juce_cryptography
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        voxlane_juce_config
        juce::juce_recommended_config_flags)

# Re-export what the modules need from their users.
target_include_directories(voxlane_juce INTERFACE
    $<TARGET_PROPERTY:voxlane_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(voxlane_juce INTERFACE
    $<TARGET_PROPERTY:voxlane_juce,COMPILE_DEFINITIONS>)
set_target_properties(voxlane_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Our own targets: JUCE's recommended flags and warnings, no warnings allowed to pile up.
add_library(voxlane_flags INTERFACE)
target_link_libraries(voxlane_flags INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# JUCE's MP3 decoder indexes one past a 576-sample band when a damaged frame
# names an intensity-stereo band beyond the last; it lands in the next array of
# the same object, which is recomputed before use. That is harmless and not ours
# to change, so the bounds check alone is left out of the one file holding it,
# or every sanitized run that meets such a frame would stop there.
if(VOXLANE_SANITIZE MATCHES "undefined")
    get_target_property(voxlane_audio_format_sources juce::juce_audio_formats INTERFACE_SOURCES)
    list(FILTER voxlane_audio_format_sources INCLUDE REGEX "juce_audio_formats\\.cpp$")
    set_source_files_properties(${voxlane_audio_format_sources}
        TARGET_DIRECTORY voxlane_juce PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endif()

# JUCE's MemoryBlock copies an empty block with memcpy (nullptr, nullptr, 0),
# which does nothing but breaks memcpy's non-null contract; every copy of an
# empty block or of a URL (which holds one) would stop a sanitized run there.
if(VOXLANE_SANITIZE MATCHES "undefined")
    get_target_property(voxlane_core_sources juce::juce_core INTERFACE_SOURCES)
    list(FILTER voxlane_core_sources INCLUDE REGEX "juce_core\\.cpp$")
    set_source_files_properties(${voxlane_core_sources}
        TARGET_DIRECTORY voxlane_juce PROPERTIES COMPILE_OPTIONS "-fno-sanitize=nonnull-attribute")
endif()

