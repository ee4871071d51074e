#include "CompositorState.h"

// After JUCE: Xlib's macros (None, Bool, Status...) would break its headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace Brevane
{

CompositorState::~CompositorState() = default;

void CompositorState::addListener (Listener* l)       { listeners.add (l); }
void CompositorState::removeListener (Listener* l)    { listeners.remove (l); }

void CompositorState::sendChange()
{
    listeners.call ([this] (Listener& l) { l.compositorChanged (*this); });
}

//==============================================================================
namespace
{
    /** A compositing manager announces itself by owning the selection
        _NET_WM_CM_S<screen>. XFixes reports every change of its owner on a
        connection of our own, whose socket the message loop watches: no polling,
        and JUCE's connection never sees these events. */
    class X11CompositorState  : public CompositorState
    {
    public:
        X11CompositorState()
        {
            display = XOpenDisplay (nullptr);

            if (display == nullptr)
                return;

            auto screen = DefaultScreen (display);
            auto name = "_NET_WM_CM_S" + std::to_string (screen);
            selection = XInternAtom (display, name.c_str(), False);

            int errorBase = 0, major = 0, minor = 0;

            // Every X server of this century has XFixes; without it the state is read once.
            if (XFixesQueryExtension (display, &eventBase, &errorBase) && XFixesQueryVersion (display, &major, &minor))
            {
                XFixesSelectSelectionInput (display, RootWindow (display, screen), selection,
                                            XFixesSetSelectionOwnerNotifyMask
                                              | XFixesSelectionWindowDestroyNotifyMask
                                              | XFixesSelectionClientCloseNotifyMask);

                juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (display), [this] (int) { readEvents(); });
                watching = true;
            }

            compositing = XGetSelectionOwner (display, selection) != None;
            discardQueuedEvents();
        }

        ~X11CompositorState() override
        {
            if (display == nullptr)
                return;

            if (watching)
                juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));

            XCloseDisplay (display);
        }

        bool isCompositing() const override     { return compositing; }

    private:
        void readEvents()
        {
            auto now = compositing;

            // Asking for the owner may itself read further events into Xlib's
            // queue, which the socket would then never signal: go on until none are left.
            while (XPending (display) > 0)
                if (discardQueuedEvents())
                    now = XGetSelectionOwner (display, selection) != None;

            if (now != compositing)
            {
                compositing = now;
                sendChange();
            }
        }

        /** Empties Xlib's queue; true when an owner change was among the events. */
        bool discardQueuedEvents()
        {
            bool ownerChanged = false;

            while (XEventsQueued (display, QueuedAlready) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);

                if (event.type == eventBase + XFixesSelectionNotify)
                    ownerChanged = true;
            }

            return ownerChanged;
        }

        ::Display* display = nullptr;
        Atom selection = None;
        int eventBase = 0;
        bool watching = false;
        bool compositing = false;
    };
}

std::shared_ptr<CompositorState> CompositorState::getForDisplay()
{
    JUCE_ASSERT_MESSAGE_THREAD

    static std::weak_ptr<CompositorState> shared;

    if (auto existing = shared.lock())
        return existing;

    auto state = std::make_shared<X11CompositorState>();
    shared = state;
    return state;
}

} // namespace Brevane
