# A real VST3 plugin for the tests (Tests/Support/GainPlugin): a gain built
# with the framework's plugin client, which the tests scan, insert, open, save
# and render with. It has its own copy of the modules it needs, compiled with
# the plugin client's settings; nothing of the program's is linked in.
#
# The tests find the bundle through VOXLANE_TEST_PLUGIN_BUNDLE, a definition of
# the test support library, which waits for the plugin to be built.

juce_add_plugin(voxlane_test_gain_plugin
    PRODUCT_NAME "Voxlane Test Gain"
    COMPANY_NAME "Voxlane Tests"
    PLUGIN_MANUFACTURER_CODE Vxts
    PLUGIN_CODE VxGn
    FORMATS VST3
    VST3_CATEGORIES Fx Dynamics
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(voxlane_test_gain_plugin PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Support/GainPlugin/GainPlugin.cpp")

target_compile_definitions(voxlane_test_gain_plugin PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)

target_link_libraries(voxlane_test_gain_plugin
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The bundle lands in test-plugins/VST3, a folder holding nothing else to scan.
set_target_properties(voxlane_test_gain_plugin PROPERTIES
    ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-plugins"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-plugins")
set(VOXLANE_TEST_PLUGIN_BUNDLE "${CMAKE_BINARY_DIR}/test-plugins/VST3/Voxlane Test Gain.vst3")
