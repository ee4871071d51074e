// The X11 types come with JUCE's X11 headers, which are only included on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "WindowOwnership.h"

namespace Brevane
{

void makeModalChildOf (juce::Component& window, juce::Component& owner)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowPeer = window.getPeer();
    auto* ownerPeer = owner.getTopLevelComponent()->getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowPeer == nullptr || ownerPeer == nullptr || windowPeer == ownerPeer || windowSystem == nullptr)
        return;

    auto* display = windowSystem->getDisplay();

    if (display == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    auto windowH = (::Window) windowPeer->getNativeHandle();
    auto ownerH = (::Window) ownerPeer->getNativeHandle();

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Window managers follow a change of WM_TRANSIENT_FOR on a window they already manage.
    x11->xChangeProperty (display, windowH, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*> (&ownerH), 1);

    auto wmState = x11->xInternAtom (display, "_NET_WM_STATE", False);
    auto modal = x11->xInternAtom (display, "_NET_WM_STATE_MODAL", False);

    if (! window.isShowing())
    {
        // Read by the window manager when the window is first shown.
        x11->xChangeProperty (display, windowH, wmState, XA_ATOM, 32, PropModeAppend,
                              reinterpret_cast<const unsigned char*> (&modal), 1);
    }
    else
    {
        // A shown window's _NET_WM_STATE belongs to the window manager: modality is asked for.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = windowH;
        event.xclient.message_type = wmState;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // _NET_WM_STATE_ADD
        event.xclient.data.l[1] = (long) modal;
        event.xclient.data.l[3] = 1; // from an application

        x11->xSendEvent (display, x11->xDefaultRootWindow (display), False,
                         SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    x11->xFlush (display);
   #else
    juce::ignoreUnused (window, owner);
   #endif
}

} // namespace Brevane
