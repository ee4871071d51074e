# libFuzzer targets: one program per fuzz/*Fuzzer.cpp, each feeding one loader.
# They share fuzz/FuzzSupport.cpp (engine, message thread, seeds) and the test
# fixtures that need no GoogleTest.

add_library(voxlane_fuzz_support STATIC
    "${CMAKE_SOURCE_DIR}/fuzz/FuzzSupport.cpp"
    "${CMAKE_SOURCE_DIR}/Tests/Support/TestEngine.cpp"
    "${CMAKE_SOURCE_DIR}/Tests/Support/TemporaryFolder.cpp"
    "${CMAKE_SOURCE_DIR}/Tests/Support/WavFixtures.cpp")
target_include_directories(voxlane_fuzz_support PUBLIC "${CMAKE_SOURCE_DIR}/fuzz" "${CMAKE_SOURCE_DIR}/Tests")
target_link_libraries(voxlane_fuzz_support PUBLIC voxlane_core PRIVATE voxlane_flags)
voxlane_use_precompiled_headers(voxlane_fuzz_support)

add_custom_target(voxlane_fuzzers)

file(GLOB VOXLANE_FUZZ_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/fuzz/*Fuzzer.cpp")
foreach(source IN LISTS VOXLANE_FUZZ_SOURCES)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE voxlane_fuzz_support voxlane_flags)
    add_dependencies(voxlane_fuzzers ${name})
endforeach()
