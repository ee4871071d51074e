#pragma once

#include <juce_graphics/juce_graphics.h>
#include <memory>

namespace voxlane_test
{

/** Where a test puts its pictures for a person to look at: the named folder in
    $VOXLANE_TEST_ARTIFACTS, or beside the test program when that is not set. */
juce::File getPicturesFolder (const juce::String& name);

/** Writes the image as a PNG file, replacing one already there. */
void savePicture (const juce::Image&, const juce::File&);

/** What the X server shows in that area of the screen: a window's real pixels,
    which a component snapshot cannot tell (the server may show them otherwise
    than the component paints them). An invalid image without a display. */
juce::Image captureScreen (juce::Rectangle<int> area);

/** Moves the display's pointer there as the user's mouse would, through a
    connection of its own that sends the move at once (the framework's own move
    may wait in its connection's queue); the program sees it as its events
    arrive. False without a display. */
bool movePointer (juce::Point<int> screenPosition);

/** Holds the compositing-manager selection of the display's default screen
    while it lives, the way a compositor announces itself; nothing is composited.
    Going out of scope closes its connection, as a compositor that dies. */
class CompositorSelectionClaim
{
public:
    CompositorSelectionClaim();
    ~CompositorSelectionClaim();

    /** False when there is no display or another client holds the selection. */
    bool isHeld() const;

    /** Gives the selection up, as a compositor does when it quits. */
    void release();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace voxlane_test
