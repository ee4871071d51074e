#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The icon the desktop shows for a file, or a null image when the desktop
    gives none. Linux desktops have no such service that a program can ask, so
    there it is always null and file lists draw the look-and-feel's own folder
    and document pictures. May be slow: call it on a background thread. */
juce::Image createShellFileIcon (const juce::File&);

} // namespace Brevane
