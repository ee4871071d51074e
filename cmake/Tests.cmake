# GoogleTest programs registered with CTest.
#
# Tests/<Folder>/**/*Tests.cpp     -> <folder>_tests       (no display needed)
# Tests/<Folder>/**/*GuiTests.cpp  -> <folder>_gui_tests   (labelled "gui": run under Xvfb)
# Tests/<Folder>/*Test.sh          -> one CTest test each  (end-to-end scripts, labelled "gui")
#
# A folder's sub-folders mirror those of Source/<Folder>; they build into the
# folder's one test program.

find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB VOXLANE_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/Tests/Support/*.cpp" "${CMAKE_SOURCE_DIR}/Tests/Support/*.h")
add_library(voxlane_test_support STATIC ${VOXLANE_TEST_SUPPORT_SOURCES})
target_include_directories(voxlane_test_support PUBLIC "${CMAKE_SOURCE_DIR}/Tests")
target_link_libraries(voxlane_test_support
    PUBLIC voxlane_core GTest::gtest GTest::gmock PkgConfig::X11 PkgConfig::GIO
    PRIVATE voxlane_flags)
voxlane_use_precompiled_headers(voxlane_test_support)

include(TestPlugin)
add_dependencies(voxlane_test_support voxlane_test_gain_plugin_VST3)
target_compile_definitions(voxlane_test_support PRIVATE
    VOXLANE_TEST_PLUGIN_BUNDLE="${VOXLANE_TEST_PLUGIN_BUNDLE}")

# Every program of the "unit" label, so that a tree which runs only those (the
# sanitized one) need not build and link the rest.
add_custom_target(voxlane_unit_tests)

function(voxlane_add_test_program name label)
    add_executable(${name} ${ARGN})
    if(label STREQUAL "unit")
        add_dependencies(voxlane_unit_tests ${name})
    endif()
    target_link_libraries(${name} PRIVATE voxlane_test_support voxlane_flags)
    voxlane_use_precompiled_headers(${name})
    add_dependencies(${name} voxlane_shared_assets)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        PROPERTIES LABELS "${label}" TIMEOUT 600
                   ENVIRONMENT "VOXLANE_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

file(GLOB VOXLANE_TEST_FOLDERS LIST_DIRECTORIES true RELATIVE "${CMAKE_SOURCE_DIR}/Tests"
     CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Tests/*")
list(REMOVE_ITEM VOXLANE_TEST_FOLDERS Support)

foreach(folder IN LISTS VOXLANE_TEST_FOLDERS)
    if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/Tests/${folder}")
        continue()
    endif()
    string(TOLOWER "${folder}" lower)

    file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Tests/${folder}/*Tests.cpp")
    file(GLOB_RECURSE gui_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Tests/${folder}/*GuiTests.cpp")
    set(plain_sources ${all_sources})
    if(gui_sources)
        list(REMOVE_ITEM plain_sources ${gui_sources})
    endif()

    if(plain_sources)
        voxlane_add_test_program(${lower}_tests unit ${plain_sources})
    endif()
    if(gui_sources)
        voxlane_add_test_program(${lower}_gui_tests gui ${gui_sources})
    endif()

    file(GLOB scripts CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Tests/${folder}/*Test.sh")
    foreach(script IN LISTS scripts)
        get_filename_component(test_name "${script}" NAME_WE)
        add_test(NAME "${folder}.${test_name}"
                 COMMAND bash "${script}" "$<TARGET_FILE:VoxlaneApp>")
        set_tests_properties("${folder}.${test_name}" PROPERTIES LABELS gui TIMEOUT 300)
    endforeach()
endforeach()
