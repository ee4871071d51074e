#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Brevane
{

/** The frame a window manager draws around a window, in the terms windows are
    sized by: the thickness of the sizing frame and the height of the caption
    between the frame's top edge and the content. */
struct WindowFrame
{
    int thickness = 0;
    int captionHeight = 0;
};

/** The usual frame (4 and 23), for the moments before the window manager has
    said what it draws. */
WindowFrame getTypicalWindowFrame();

/** Frame extents as a frame: the thickness is the widest of the left, right and
    bottom edges, the caption the rest of the top edge. Sizing by these never
    leaves less room than the real extents need. */
WindowFrame getWindowFrameFromExtents (juce::BorderSize<int> extents);

/** The real frame extents around a window on the desktop, or nothing while the
    window manager has not set them yet (X11 reports them a moment after the
    window is first shown) or the window has no peer. */
std::optional<juce::BorderSize<int>> getWindowFrameExtents (const juce::Component& window);

} // namespace Brevane
