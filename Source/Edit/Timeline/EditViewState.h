#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

class EditComponent;

/** The element and property names of the view state inside the edit. The
    texts are those stored in project files, misspelling included. */
namespace ViewStateIDs
{
    #define VOXLANE_VIEWSTATE_ID(member, text) inline const juce::Identifier member (text);

    VOXLANE_VIEWSTATE_ID (EDITVIEWSTATE, "EDITVIEWSTATE")
    VOXLANE_VIEWSTATE_ID (showGlobalTrack, "showGlobalTrack")
    VOXLANE_VIEWSTATE_ID (showMarkerTrack, "showMarkerTrack")
    VOXLANE_VIEWSTATE_ID (showChordTrack, "showChordTrack")
    VOXLANE_VIEWSTATE_ID (showMidiDevices, "showMidiDevices")
    VOXLANE_VIEWSTATE_ID (showWaveDevices, "showWaveDevices")
    VOXLANE_VIEWSTATE_ID (viewX1, "viewX1")
    VOXLANE_VIEWSTATE_ID (viewX2, "viewX2")
    VOXLANE_VIEWSTATE_ID (viewY, "viewY")
    VOXLANE_VIEWSTATE_ID (drawWaveforms, "drawWaveforms")
    VOXLANE_VIEWSTATE_ID (showHeaders, "showHeaders")
    VOXLANE_VIEWSTATE_ID (showFooters, "showFooters")
    VOXLANE_VIEWSTATE_ID (showArranger, "showArranger")
    VOXLANE_VIEWSTATE_ID (multiSelectMode, "MultiSelecthMode")
    VOXLANE_VIEWSTATE_ID (timeStretchMode, "TimeStretchMode")
    VOXLANE_VIEWSTATE_ID (showTrackEffectIndex, "showTrackEffectIndex")

    #undef VOXLANE_VIEWSTATE_ID
}

/** One mark of the time ruler and of the lanes' grid. */
struct TimeTick
{
    double time = 0.0;          // seconds
    int x = 0;                  // pixels from the left edge of the timeline area
    int level = 1;              // 3 on a major step, 2 halfway between, 1 otherwise
    bool withHundredths = false; // the major step is below a second
};

/** The view state of one edit: the visible time range, the display switches
    and the two editing modes, kept on the edit's EDITVIEWSTATE child so that
    they are saved with the project. Every timeline component converts between
    time and pixels through it. Message thread only. */
class EditViewState
{
public:
    /** Finds or creates (without undo) the EDITVIEWSTATE element; a stored range
        that can't be shown (not finite, empty or reversed) is put right. */
    EditViewState (tracktion_engine::Edit&, tracktion_engine::SelectionManager&, EditComponent*);
    ~EditViewState();

    /** The pixel of a time in an area of the given width spanning the visible range. */
    int timeToX (double time, int width) const;

    /** The time of a pixel in an area of the given width spanning the visible range. */
    double xToTime (int x, int width) const;

    /** The ruler's ticks: a tenth of the first major step at least 100 pixels
        wide, from the major step at or before viewX1 up to viewX2. */
    juce::Array<TimeTick> getTimeTicks (int width) const;

    /** Binds timeStretchMode to the edit's undo manager (true) or to none (false),
        so that switching the mode on can be one undoable step. */
    void setTimeStretchModeUndoable (bool useUndo);

    /** Sets viewX1 and viewX2 without undo. A range that isn't finite or isn't
        positive in length is refused (false) and the view stays as it was. */
    bool setVisibleRange (double start, double end);

    /** viewX2 − viewX1: positive while the view state is kept through its writers. */
    double getVisibleLength() const      { return viewX2.get() - viewX1.get(); }

    tracktion_engine::Edit& edit;
    tracktion_engine::SelectionManager& selectionManager;
    EditComponent* const editComponent;

    juce::CachedValue<bool> showGlobalTrack, showMarkerTrack, showChordTrack, showArrangerTrack,
                            drawWaveforms, showHeaders, showFooters, showMidiDevices, showWaveDevices;
    juce::CachedValue<double> viewX1, viewX2, viewY;
    juce::CachedValue<bool> multiSelectMode, timeStretchMode;
    juce::CachedValue<int> showTrackEffectIndex;

    /** The largest end of the horizontal scroll range reached so far; never lowered. */
    double scrollRangeEnd = 0.0;

    /** The playhead pages the view while the transport plays. */
    bool followsPlayhead = true;

    /** One request to bring the playhead into view on its next update. */
    bool followOnce = false;

    juce::ValueTree state;

    /** The visible length of a view state that has none stored, in seconds. */
    static constexpr double defaultVisibleLength = 60.0;

private:
    static juce::ValueTree findOrCreateState (tracktion_engine::Edit&);
    static void repairStoredRange (juce::ValueTree&);

    JUCE_DECLARE_NON_COPYABLE (EditViewState)
};

} // namespace Brevane
