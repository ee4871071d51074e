# The GUI application. Its Assets folder and Bin/lame are placed beside the
# executable after every build.
juce_add_gui_app(VoxlaneApp
    PRODUCT_NAME "ORVANT Voxlane"
    COMPANY_NAME "DULM"
    VERSION "1.1.0"
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE)

target_sources(VoxlaneApp PRIVATE "${CMAKE_SOURCE_DIR}/Source/App/Main.cpp")
target_link_libraries(VoxlaneApp PRIVATE voxlane_core voxlane_flags)

voxlane_place_assets_beside(VoxlaneApp)
