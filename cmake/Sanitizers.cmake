# Sanitized builds, each in a build tree of its own (the sanitizers change every
# object file, so nothing is shared with the normal trees but the ccache).
#
#   -DVOXLANE_SANITIZE=address,undefined   every target, tests included (scripts/test --sanitize)
#   -DVOXLANE_SANITIZE=thread              the same with ThreadSanitizer (scripts/test --sanitize=thread),
#                                          which cannot be combined with the address sanitizer
#   -DVOXLANE_BUILD_FUZZERS=ON             the libFuzzer targets in fuzz/ (clang only; scripts/fuzz)
#
# Undefined behaviour stops the program rather than printing and going on, so a
# report fails the test or the fuzz run that found it. One check is left out:
# shifting a negative value left, which C++20 defines as the multiplication every
# compiler already does; JUCE's codecs shift negative samples in every valid
# FLAC they read, so the check would stop each run at its first file.

set(VOXLANE_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")
option(VOXLANE_BUILD_FUZZERS "Build the libFuzzer targets in fuzz/ (clang, with address and undefined sanitizers)" OFF)

if(VOXLANE_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()

    if(NOT VOXLANE_SANITIZE)
        set(VOXLANE_SANITIZE address,undefined)
    endif()

    # Coverage for the fuzzer in everything the targets link, JUCE included; the
    # targets themselves add -fsanitize=fuzzer, which brings libFuzzer's main().
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The debug information is written compressed (-gz): reports still name file
# and line, and a sanitized tree takes a fraction of the disk.
if(VOXLANE_SANITIZE)
    add_compile_options(-fsanitize=${VOXLANE_SANITIZE} -fno-omit-frame-pointer -gz)
    add_link_options(-fsanitize=${VOXLANE_SANITIZE} -gz)

    if(VOXLANE_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined -fno-sanitize=shift-base)
    endif()
endif()
