#include "EditViewState.h"

#include <cmath>

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    // roundToInt of a value beyond the int range is undefined; a time far off
    // screen only has to land far off screen.
    int roundPixel (double x) noexcept
    {
        constexpr double limit = 1 << 30;
        return juce::roundToInt (juce::jlimit (-limit, limit, x));
    }

    // When not even the widest step reaches 100 pixels (a lane a few pixels wide,
    // or no width at all) the one-second step would put thousands of ticks on
    // each pixel; the list stops here so that a paint stays bounded.
    constexpr int maxTicksWithoutAWideEnoughStep = 1000;
}

EditViewState::EditViewState (te::Edit& e, te::SelectionManager& sm, EditComponent* ec)
    : edit (e), selectionManager (sm), editComponent (ec)
{
    state = findOrCreateState (edit);
    repairStoredRange (state);

    auto* um = &edit.getUndoManager();
    showGlobalTrack.referTo (state, ViewStateIDs::showGlobalTrack, um, false);
    showMarkerTrack.referTo (state, ViewStateIDs::showMarkerTrack, um, false);
    showChordTrack.referTo (state, ViewStateIDs::showChordTrack, um, false);
    showArrangerTrack.referTo (state, ViewStateIDs::showArranger, um, false);
    drawWaveforms.referTo (state, ViewStateIDs::drawWaveforms, um, true);
    showHeaders.referTo (state, ViewStateIDs::showHeaders, um, true);
    showFooters.referTo (state, ViewStateIDs::showFooters, um, true);
    showMidiDevices.referTo (state, ViewStateIDs::showMidiDevices, um, false);
    showWaveDevices.referTo (state, ViewStateIDs::showWaveDevices, um, true);
    viewX1.referTo (state, ViewStateIDs::viewX1, um, 0.0);
    viewX2.referTo (state, ViewStateIDs::viewX2, um, defaultVisibleLength);
    viewY.referTo (state, ViewStateIDs::viewY, um, 0.0);
    multiSelectMode.referTo (state, ViewStateIDs::multiSelectMode, nullptr, false);
    timeStretchMode.referTo (state, ViewStateIDs::timeStretchMode, nullptr, false);
    showTrackEffectIndex.referTo (state, ViewStateIDs::showTrackEffectIndex, nullptr, -1);
}

EditViewState::~EditViewState() = default;

juce::ValueTree EditViewState::findOrCreateState (te::Edit& edit)
{
    auto existing = edit.state.getChildWithName (ViewStateIDs::EDITVIEWSTATE);

    if (existing.isValid())
        return existing;

    juce::ValueTree created (ViewStateIDs::EDITVIEWSTATE);
    edit.state.appendChild (created, nullptr);
    return created;
}

void EditViewState::repairStoredRange (juce::ValueTree& v)
{
    // Every time-to-pixel conversion divides by viewX2 − viewX1, so a file whose
    // range is empty, reversed or not a number would put NaN and infinities on
    // screen. The left edge is kept where clips can be; a range that can't be
    // shown gets the default length from there. Written without undo: this
    // is how the view opens, not an edit.
    auto readDouble = [&v] (const juce::Identifier& id, double fallback)
    {
        auto* value = v.getPropertyPointer (id);
        return value != nullptr ? static_cast<double> (*value) : fallback;
    };

    auto setIfDifferent = [&v] (const juce::Identifier& id, double wanted)
    {
        if (! v.hasProperty (id) || static_cast<double> (v[id]) != wanted)
            v.setProperty (id, wanted, nullptr);
    };

    auto x1 = readDouble (ViewStateIDs::viewX1, 0.0);
    auto x2 = readDouble (ViewStateIDs::viewX2, defaultVisibleLength);
    auto y = readDouble (ViewStateIDs::viewY, 0.0);

    auto goodX1 = std::isfinite (x1) ? juce::jlimit (0.0, te::Edit::maximumLength, x1) : 0.0;
    auto goodX2 = (std::isfinite (x2) && x2 > goodX1) ? x2 : goodX1 + defaultVisibleLength;
    auto goodY = std::isfinite (y) ? y : 0.0;

    if (goodX1 != x1)    setIfDifferent (ViewStateIDs::viewX1, goodX1);
    if (goodX2 != x2)    setIfDifferent (ViewStateIDs::viewX2, goodX2);
    if (goodY != y)      setIfDifferent (ViewStateIDs::viewY, goodY);
}

int EditViewState::timeToX (double time, int width) const
{
    auto visible = getVisibleLength();

    if (! (visible > 0.0))
        return 0;

    return roundPixel ((time - viewX1.get()) * width / visible);
}

double EditViewState::xToTime (int x, int width) const
{
    if (width <= 0)
        return viewX1.get();

    return x / (double) width * getVisibleLength() + viewX1.get();
}

juce::Array<TimeTick> EditViewState::getTimeTicks (int width) const
{
    static constexpr double steps[] = { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 30, 60, 120, 300, 600,
                                        1800, 3600, 7200, 18000, 36000, 72000, 180000, 360000 };

    juce::Array<TimeTick> ticks;
    auto x1 = viewX1.get();
    auto x2 = viewX2.get();
    auto visible = x2 - x1;

    if (! (visible > 0.0) || ! std::isfinite (visible))
        return ticks;

    double step = 1.0;
    bool wideEnough = false;

    for (auto candidate : steps)
    {
        if (roundPixel (width * candidate / visible) >= 100)
        {
            step = candidate;
            wideEnough = true;
            break;
        }
    }

    auto minor = step / 10.0;
    auto start = std::floor (x1 / step) * step;
    auto limit = wideEnough ? std::numeric_limits<int>::max() : maxTicksWithoutAWideEnoughStep;

    // Each time is computed from its index: adding the minor step up tick by tick
    // drifts (0.1 ten times is not 1.0), and the labels would show it.
    for (int i = 0; i < limit; ++i)
    {
        auto time = start + i * minor;

        if (! (time < x2))
            break;

        TimeTick tick;
        tick.time = time;
        tick.x = roundPixel ((time - x1) * width / visible);
        tick.level = i % 10 == 0 ? 3 : (i % 5 == 0 ? 2 : 1);
        tick.withHundredths = step < 1.0;
        ticks.add (tick);
    }

    return ticks;
}

void EditViewState::setTimeStretchModeUndoable (bool useUndo)
{
    timeStretchMode.referTo (state, ViewStateIDs::timeStretchMode,
                             useUndo ? &edit.getUndoManager() : nullptr, false);
}

bool EditViewState::setVisibleRange (double start, double end)
{
    if (! std::isfinite (start) || ! std::isfinite (end) || ! (end > start))
        return false;

    viewX1.setValue (start, nullptr);
    viewX2.setValue (end, nullptr);
    return true;
}

} // namespace Brevane
