# Every translation unit of ours includes some of the JUCE module headers, which
# are far larger than our own code: parsing them again in each file was most of
# a build's time. They are precompiled once, by the engine library, and the
# other libraries and the test programs reuse that header (they share its
# compiler flags and definitions). C files (the message codec) go without.

set(VOXLANE_PRECOMPILED_HEADERS
    "$<$<COMPILE_LANGUAGE:CXX>:<juce_gui_extra/juce_gui_extra.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<juce_audio_utils/juce_audio_utils.h$<ANGLE-R>>"
    "$<$<COMPILE_LANGUAGE:CXX>:<juce_dsp/juce_dsp.h$<ANGLE-R>>")

# The first target to call this precompiles the header; every later one reuses it.
function(voxlane_use_precompiled_headers target)
    get_property(owner GLOBAL PROPERTY VOXLANE_PRECOMPILED_HEADER_OWNER)
    if(owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
        target_precompile_headers(${target} PRIVATE ${VOXLANE_PRECOMPILED_HEADERS})
        set_property(GLOBAL PROPERTY VOXLANE_PRECOMPILED_HEADER_OWNER ${target})
    endif()
endfunction()
