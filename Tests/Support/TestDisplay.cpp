/*
 * Talks to the X server directly to move the pointer, copy part of the screen into an image and
 * claim the compositor selection; it also picks a folder for pictures and writes them as PNG.
 * movePointer() and captureScreen() each open a connection and close it before returning.
 * CompositorSelectionClaim keeps its connection open, as its window and the selection last no
 * longer than that.
 */
#include "TestDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace voxlane_test
{

/** An 8-bit channel of a true-colour pixel, wherever the visual puts it. */
static juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit to stop the loop below.
    if (mask == 0)
        return 0;

    while ((mask & 1) == 0)
    {
        mask >>= 1;
        pixel >>= 1;
    }

    // Scales the channel to 0..255 whatever its width: pixel 0x8000 with mask 0xf800 is shifted to
    // 0x10 and 0x1f, and 16 * 255 / 31 gives 131.
    return (juce::uint8) ((pixel & mask) * 255 / mask);
}

bool movePointer (juce::Point<int> screenPosition)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    // With None as the source window the move is unconditional, and the position counts from the
    // root window's corner.
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, screenPosition.getX(), screenPosition.getY());
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

juce::Image captureScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr || area.isEmpty())
    {
        if (display != nullptr)
            XCloseDisplay (display);

        return {};
    }

    auto root = DefaultRootWindow (display);
    // The area must lie within the screen, or the server answers with an error instead of an
    // image.
    auto* ximage = XGetImage (display, root, area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;

    if (ximage != nullptr)
    {
        // Left uncleared, as the loops below set every pixel.
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                auto pixel = XGetPixel (ximage, x, y);
                image.setPixelAt (x, y, juce::Colour (channel (pixel, ximage->red_mask),
                                                      channel (pixel, ximage->green_mask),
                                                      channel (pixel, ximage->blue_mask)));
            }
        }

        XDestroyImage (ximage);
    }

    XCloseDisplay (display);
    return image;
}

//==============================================================================
struct CompositorSelectionClaim::Connection
{
    ::Display* display = nullptr;
    ::Window owner = 0;
    Atom selection = 0;
};

CompositorSelectionClaim::CompositorSelectionClaim()
    : connection (std::make_unique<Connection>())
{
    auto& c = *connection;
    c.display = XOpenDisplay (nullptr);

    if (c.display == nullptr)
        return;

    auto screen = DefaultScreen (c.display);
    auto name = "_NET_WM_CM_S" + std::to_string (screen);
    c.selection = XInternAtom (c.display, name.c_str(), False);

    // A selection that already has an owner is left alone: owner stays 0, so isHeld() is false and
    // release() does nothing.
    if (XGetSelectionOwner (c.display, c.selection) != None)
        return;

    // Never mapped; it is there because a selection is owned through a window.
    c.owner = XCreateSimpleWindow (c.display, RootWindow (c.display, screen), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (c.display, c.selection, c.owner, CurrentTime);
    XSync (c.display, False);
}

CompositorSelectionClaim::~CompositorSelectionClaim()
{
    // Without a word, as a compositor that dies: the server drops the selection.
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool CompositorSelectionClaim::isHeld() const
{
    auto& c = *connection;
    // Asks the server each time, as another client may have taken the selection since.
    return c.display != nullptr && c.owner != 0 && XGetSelectionOwner (c.display, c.selection) == c.owner;
}

void CompositorSelectionClaim::release()
{
    auto& c = *connection;

    if (c.display == nullptr || c.owner == 0)
        return;

    XSetSelectionOwner (c.display, c.selection, None, CurrentTime);
    XDestroyWindow (c.display, c.owner);
    XSync (c.display, False);
    // Makes a second release() return early; the connection stays open until destruction.
    c.owner = 0;
}

} // namespace voxlane_test

juce::File voxlane_test::getPicturesFolder (const juce::String& name)
{
    auto artifacts = juce::SystemStats::getEnvironmentVariable ("VOXLANE_TEST_ARTIFACTS", {});
    auto base = artifacts.isNotEmpty() ? juce::File (artifacts)
                                       : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    return base.getChildFile (name);
}

void voxlane_test::savePicture (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // An output stream on an existing file would write after its old bytes.
    file.deleteFile();

    if (auto out = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *out);
}
