# The Assets folder beside an executable: our own files from Assets/, the button
# pictures drawn at build time by tools/IconGenerator, the default pad sounds
# synthesised by tools/DefaultSoundsGenerator, the fonts copied from
# Debian's Noto packages (never committed), and Bin/lame, a link to Debian's
# encoder standing in for the encoder program the MP3 writer runs.
#
# Fonts: Debian ships the Japanese faces inside the Noto CJK collections (.ttc),
# whose first face is the JP one; they are copied under their Debian names. The
# medium weights come only with the optional packages fonts-noto-extra and
# fonts-noto-cjk-extra, of which scripts/setup keeps just the two files needed
# in /usr/local/share/voxlane/fonts (the packages, when installed, serve too).

foreach(medium NotoSans-Medium.ttf NotoSansCJK-Medium.ttc)
    string(MAKE_C_IDENTIFIER "VOXLANE_FONT_${medium}" variable)
    find_file(${variable} ${medium}
              PATHS /usr/local/share/voxlane/fonts /usr/share/fonts/truetype/noto /usr/share/fonts/opentype/noto
              NO_DEFAULT_PATH)
    if(NOT ${variable})
        message(WARNING "${medium} not found: run scripts/setup, or text buttons and tabs get the regular weight")
    endif()
    list(APPEND voxlane_medium_fonts "${${variable}}")
endforeach()

set(VOXLANE_ASSET_FONTS
    /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
    /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
    /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc
    ${voxlane_medium_fonts})

find_program(VOXLANE_LAME_PROGRAM lame PATHS /usr/bin)

# The icon generator draws every Icons/*.png once per build tree.
add_executable(voxlane_icon_generator "${CMAKE_SOURCE_DIR}/tools/IconGenerator/IconGenerator.cpp")
target_link_libraries(voxlane_icon_generator PRIVATE voxlane_juce voxlane_flags)

set(VOXLANE_GENERATED_ASSETS "${CMAKE_BINARY_DIR}/generated-assets")
add_custom_command(
    OUTPUT "${VOXLANE_GENERATED_ASSETS}/icons.stamp"
    COMMAND "${CMAKE_COMMAND}" -E remove_directory "${VOXLANE_GENERATED_ASSETS}/Icons"
    COMMAND voxlane_icon_generator "${VOXLANE_GENERATED_ASSETS}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${VOXLANE_GENERATED_ASSETS}/icons.stamp"
    DEPENDS voxlane_icon_generator
    COMMENT "Drawing the button pictures"
    VERBATIM)
add_custom_target(voxlane_icons DEPENDS "${VOXLANE_GENERATED_ASSETS}/icons.stamp")

# The default sound-pad set is synthesised too, with the pad list assigning it.
add_executable(voxlane_default_sounds_generator "${CMAKE_SOURCE_DIR}/tools/DefaultSoundsGenerator/DefaultSoundsGenerator.cpp")
target_link_libraries(voxlane_default_sounds_generator PRIVATE voxlane_juce voxlane_flags)

add_custom_command(
    OUTPUT "${VOXLANE_GENERATED_ASSETS}/sounds.stamp"
    COMMAND "${CMAKE_COMMAND}" -E remove_directory "${VOXLANE_GENERATED_ASSETS}/Sounds"
    COMMAND voxlane_default_sounds_generator "${VOXLANE_GENERATED_ASSETS}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${VOXLANE_GENERATED_ASSETS}/sounds.stamp"
    DEPENDS voxlane_default_sounds_generator
    COMMENT "Synthesising the default pad sounds"
    VERBATIM)
add_custom_target(voxlane_default_sounds DEPENDS "${VOXLANE_GENERATED_ASSETS}/sounds.stamp")

# The commands that fill <dest>/Assets and <dest>/Bin.
function(voxlane_assets_commands dest out_var)
    set(cmds
        COMMAND "${CMAKE_COMMAND}" -E copy_directory "${CMAKE_SOURCE_DIR}/Assets" "${dest}/Assets"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dest}/Assets/Fonts" "${dest}/Assets/Icons"
                                                      "${dest}/Assets/Sounds/DefaultSounds" "${dest}/Bin"
        COMMAND "${CMAKE_COMMAND}" -E copy_directory "${VOXLANE_GENERATED_ASSETS}/Icons" "${dest}/Assets/Icons"
        COMMAND "${CMAKE_COMMAND}" -E copy_directory "${VOXLANE_GENERATED_ASSETS}/Sounds/DefaultSounds"
                                                     "${dest}/Assets/Sounds/DefaultSounds")
    foreach(font IN LISTS VOXLANE_ASSET_FONTS)
        if(EXISTS "${font}")
            list(APPEND cmds COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${font}" "${dest}/Assets/Fonts/")
        endif()
    endforeach()
    if(VOXLANE_LAME_PROGRAM)
        list(APPEND cmds COMMAND "${CMAKE_COMMAND}" -E create_symlink "${VOXLANE_LAME_PROGRAM}" "${dest}/Bin/lame")
    endif()
    set(${out_var} ${cmds} PARENT_SCOPE)
endfunction()

# The application has a folder of its own: it fills it after every build.
function(voxlane_place_assets_beside target)
    add_dependencies(${target} voxlane_icons voxlane_default_sounds)
    voxlane_assets_commands("$<TARGET_FILE_DIR:${target}>" cmds)
    add_custom_command(TARGET ${target} POST_BUILD ${cmds} VERBATIM)
endfunction()

# The test programs share the build folder, so one target fills it once for all
# of them; copies made by several programs at once would collide.
file(GLOB_RECURSE VOXLANE_ASSET_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Assets/*")
voxlane_assets_commands("${CMAKE_BINARY_DIR}" shared_asset_commands)
add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/assets-placed.stamp"
    ${shared_asset_commands}
    COMMAND "${CMAKE_COMMAND}" -E touch "${CMAKE_BINARY_DIR}/assets-placed.stamp"
    DEPENDS ${VOXLANE_ASSET_SOURCES} "${VOXLANE_GENERATED_ASSETS}/icons.stamp" "${VOXLANE_GENERATED_ASSETS}/sounds.stamp"
    COMMENT "Placing the assets beside the test programs"
    VERBATIM)
add_custom_target(voxlane_shared_assets DEPENDS "${CMAKE_BINARY_DIR}/assets-placed.stamp")
