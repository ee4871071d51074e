#pragma once

#include "EditViewState.h"

namespace Brevane
{

/** The time ruler above the lanes: ticks from the view state, a time label
    on every major step, and the edit's markers. A drag selects a time range,
    a click clears it and moves the play position, and holding the mouse still
    on a marker removes it. */
class TimebarComponent  : public juce::Component
{
public:
    TimebarComponent (tracktion_engine::Edit&, EditViewState&);
    ~TimebarComponent() override;

    /** A timer that, when it fires, stops and calls its function once. */
    class LongPressWatcher  : public juce::Timer
    {
    public:
        explicit LongPressWatcher (std::function<void()> f) : function (std::move (f)) {}

        /** What the timer does when it fires (tests call it instead of waiting). */
        void timerCallback() override
        {
            stopTimer();

            if (function != nullptr)
                function();
        }

    private:
        std::function<void()> function;
    };

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int, int) override                { return true; }
    void paint (juce::Graphics&) override;

    /** Removes the first marker within 6.5 pixels of the mouse. */
    void removeMarkerAtMouse();

    /** Removes the first marker within 6.5 pixels of x; false when none is in reach. */
    bool removeMarkerNear (int x);

    LongPressWatcher& getLongPressWatcher() noexcept    { return *longPressWatcher; }

    /** The ruler's height, which also fixes where markers and the playhead handle are drawn. */
    static constexpr int rulerHeight = 28;
    static constexpr int longPressMs = 500;

private:
    tracktion_engine::Edit& edit;
    EditViewState& editViewState;
    std::unique_ptr<LongPressWatcher> longPressWatcher;

    int getDragDistance (const juce::MouseEvent&) const;

    JUCE_DECLARE_NON_COPYABLE (TimebarComponent)
};

} // namespace Brevane
