#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The horizontal peak-hold level meter of the edit screen. It is passive: the
    display falls and the holds expire only as often as its owner feeds it. */
class LevelBarGraph  : public juce::Component
{
public:
    LevelBarGraph();
    ~LevelBarGraph() override;

    /** Levels in decibels at the left and right ends; also resets the display to the minimum. */
    void setRange (double minimumDb, double maximumDb);

    /** Feeds one measurement in decibels. */
    void setLevel (double levelDb);

    /** The level at or above which the over indicator lights. */
    void setOverThreshold (double thresholdDb);

    double getLevel() const noexcept            { return level; }
    double getPeakLevel() const noexcept        { return peakLevel; }
    bool isOver() const noexcept                { return over; }

    /** True once nothing is left to move: the bar at the minimum, no peak marker
        above it and the over indicator dark. Feeding it silence changes nothing
        then, so its owner may stop feeding it until a level arrives. */
    bool isAtRest() const noexcept              { return level <= minimum && peakLevel <= minimum && ! over; }

    /** The clock in seconds the fall and the holds are measured with; the
        framework's millisecond counter unless replaced. */
    void setClock (std::function<double()> secondsNow);

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int overIndicatorWidth = 6;

private:
    double minimum = -60.0;
    double maximum = 0.0;
    double overThreshold = 0.0;
    double fallTime = 1.0;
    double holdTime = 1.0;
    double level = -60.0;
    double lastUpdate = 0.0;
    double peakLevel = -60.0;
    double peakTime = 0.0;
    double overTime = 0.0;
    bool over = false;
    juce::Image gradient;
    juce::AffineTransform imageTransform;
    std::function<double()> clock;

    double now() const;
    double fractionOf (double levelDb) const;
    int getBarWidth() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelBarGraph)
};
