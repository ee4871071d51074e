# The Assets folder beside an executable: our own files from Assets/, the fonts
# copied from Debian's Noto packages (never committed), and Bin/lame, a link to
# Debian's encoder standing in for the encoder program the MP3 writer runs.

set(VOXLANE_ASSET_FONTS
    /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
    /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
    /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc)

find_program(VOXLANE_LAME_PROGRAM lame PATHS /usr/bin)

function(voxlane_place_assets_beside target)
    set(dest "$<TARGET_FILE_DIR:${target}>")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy_directory "${CMAKE_SOURCE_DIR}/Assets" "${dest}/Assets"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${dest}/Assets/Fonts" "${dest}/Assets/Icons"
                                                      "${dest}/Assets/Sounds/DefaultSounds" "${dest}/Bin"
        VERBATIM)
    foreach(font IN LISTS VOXLANE_ASSET_FONTS)
        if(EXISTS "${font}")
            add_custom_command(TARGET ${target} POST_BUILD
                COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${font}" "${dest}/Assets/Fonts/"
                VERBATIM)
        endif()
    endforeach()
    if(VOXLANE_LAME_PROGRAM)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -E create_symlink "${VOXLANE_LAME_PROGRAM}" "${dest}/Bin/lame"
            VERBATIM)
    endif()
endfunction()
