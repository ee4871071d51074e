#pragma once

#include <juce_events/juce_events.h>
#include <memory>

namespace Brevane
{

/** Whether a compositing manager draws the screen. Only then do the see-through
    pixels of a window show what lies below it; without one the display shows
    them black. */
class CompositorState
{
public:
    virtual ~CompositorState();

    virtual bool isCompositing() const = 0;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the message thread after isCompositing() has changed. */
        virtual void compositorChanged (CompositorState&) = 0;
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    /** The state of the display the program's windows are on, shared by all who
        hold it: one connection to the display while anyone does. Without a
        display, a state that never composites. Message thread only. */
    static std::shared_ptr<CompositorState> getForDisplay();

protected:
    /** Tells the listeners; for subclasses, after their answer has changed. */
    void sendChange();

private:
    juce::ListenerList<Listener> listeners;
};

} // namespace Brevane
