# Debian's JUCE uses the system codecs instead of its bundled copies, so they are
# linked here, together with the libraries the program itself uses.
find_package(PkgConfig REQUIRED)

pkg_check_modules(JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib libcurl)
target_link_libraries(voxlane_juce PUBLIC PkgConfig::JUCE_SYSTEM_LIBS)

pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)

# JUCE loads Xlib at run time; the program's own X11 code (Source/Platform) and
# the tests' screen captures link it, with the XFixes extension.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xfixes)

# The mixer's SD card is mounted and ejected through the udisks2 service, over
# D-Bus with GIO's client.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
