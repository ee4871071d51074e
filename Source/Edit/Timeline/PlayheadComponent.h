#pragma once

#include "EditViewState.h"

namespace Brevane
{

/** The play position drawn over the ruler and the lanes, with a handle in the
    ruler to drag it. Thirty times a second while the transport plays it follows
    the transport and, while following, turns the view a page when the position
    runs off its right side. Stopped, it moves only when the position, the view
    or its size change. */
class PlayheadComponent  : public juce::Component,
                           private juce::Timer,
                           private juce::ChangeListener,
                           private juce::ValueTree::Listener
{
public:
    PlayheadComponent (tracktion_engine::Edit&, EditViewState&);
    ~PlayheadComponent() override;

    /** What the 33 ms timer does: moves the line to the transport position and
        pages the view; keeps the timer running only while the transport plays. */
    void update();

    int getPlayheadX() const noexcept       { return xPosition; }

    /** True while the 33 ms timer runs. */
    bool isFollowingTransport() const       { return isTimerRunning(); }

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override                 { update(); }

private:
    static constexpr int refreshIntervalMs = 33;

    tracktion_engine::Edit& edit;
    EditViewState& editViewState;
    int xPosition = 0;
    bool firstTick = true;
    juce::Path hitPath;

    void timerCallback() override           { update(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override     { update(); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    JUCE_DECLARE_NON_COPYABLE (PlayheadComponent)
};

} // namespace Brevane
