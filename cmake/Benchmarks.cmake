# Benchmarks: one program per bench/*.cpp, built only with -DVOXLANE_BUILD_BENCHMARKS=ON.
file(GLOB VOXLANE_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
foreach(source IN LISTS VOXLANE_BENCH_SOURCES)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE voxlane_core voxlane_flags)
    voxlane_use_precompiled_headers(${name})
endforeach()
