#pragma once

#include "Engine/tracktion_engine.h"
#include "ClipGestures.h"
#include "ClipPainting.h"

namespace Brevane
{

class EditViewState;
class ClipComponent;

/** What region components need from the timeline holding them: its track lanes
    in row order (the components whose children the regions are) and a rebuild
    that puts every region back where the engine has it. The timeline derives
    from this; a region finds it among its parents. */
class ClipComponentHost
{
public:
    virtual ~ClipComponentHost() = default;

    virtual juce::Array<juce::Component*> getTrackLanes() = 0;
    virtual void buildTracks() = 0;

    /** Combines touching regions into one (a background render); none here by default. */
    virtual void combineClips (const tracktion_engine::Clip::Array&) {}

    /** The region components of every lane, in row and child order. */
    juce::Array<ClipComponent*> getClipComponents();
    juce::Array<ClipComponent*> getSelectedClipComponents (const tracktion_engine::SelectionManager&);
    juce::Array<ClipComponent*> getClipComponentsOfSelectedTracks (const tracktion_engine::SelectionManager&);
    void exitLevelModeOnAllClips();
};

//==============================================================================
/** One region on its track lane, carrying every mouse gesture on it: select,
    move within and between tracks with snapping, trim either end, time-stretch,
    the fade handles, the level line and the join bands. Each gesture is one
    undo step of the edit. */
class ClipComponent  : public juce::Component
{
public:
    using Zone = ClipGestures::Zone;

    ClipComponent (EditViewState&, tracktion_engine::Clip::Ptr);
    ~ClipComponent() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    juce::Rectangle<int> getZoneBounds (Zone) const;
    Zone getZoneAt (int x, int y) const;

    /** Another region of this one's track whose end (atStart) or start lies
        within tolerance seconds of this one's start (or end). */
    tracktion_engine::Clip* findJoinedNeighbour (bool atStart, double tolerance) const;

    juce::Array<ClipComponent*> getSiblingClipComponents() const;

    /** How many tracks down (positive) or up a move released at e ends, kept on existing audio tracks. */
    int getTrackOffsetUnderMouse (juce::Component* parentAtMouseDown, const juce::MouseEvent&);

    void enterLevelMode();

    tracktion_engine::Clip& getClip() const noexcept    { return *clip; }
    bool isTrackCollapsed() const;

    /** The long press that enters level mode; a right click does the same. */
    std::function<void()> onLongPress;

    bool levelMode = false;

    /** Fires once per start: stopped before calling back. */
    class LongPressWatcher  : public juce::Timer
    {
    public:
        void timerCallback() override
        {
            stopTimer();

            if (onFire)
                onFire();
        }

        std::function<void()> onFire;
    };

    LongPressWatcher& getLongPressWatcher() noexcept    { return *longPressWatcher; }

protected:
    EditViewState& editViewState;
    tracktion_engine::Clip::Ptr clip;

    /** Fills the body in the colour of the 1-based audio-track number (0: not an audio track). */
    void paintBody (juce::Graphics&, int audioTrackNumber);

    int getLaneWidth() const;
    double getVisibleLength() const;
    int getAudioTrackNumber() const;
    ClipGestures::ZoneLayout getZoneLayout() const;

    juce::Image levelHandleImage;

private:
    juce::Point<int> grabPoint;
    tracktion_engine::ClipPosition positionAtMouseDown;
    Zone zone = Zone::none;
    bool wasSelected = false;
    juce::Component::SafePointer<juce::Component> parentAtMouseDown;
    std::unique_ptr<LongPressWatcher> longPressWatcher;

    ClipComponentHost* getHost() const;
    juce::Array<juce::Component*> getLanes() const;
    juce::Array<ClipComponent*> getMoveTargets() const;
    juce::Array<ClipComponent*> getStretchTargets() const;
    ClipGestures::Snap snapTargets (const juce::Array<ClipComponent*>& targetsInStartOrder, int dx) const;

    void dragMove (const juce::MouseEvent&, int dxTotal);
    void previewStretch (int dxTotal);
    void commitMove (const juce::MouseEvent&, int dxTotal);
    void commitStretch (int dxTotal);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipComponent)
};

//==============================================================================
/** A region playing an audio file, with its waveform. Regions showing the same
    file share one waveform, loaded once. */
class AudioClipComponent  : public ClipComponent
{
public:
    AudioClipComponent (EditViewState&, tracktion_engine::Clip::Ptr);
    ~AudioClipComponent() override;

    void paint (juce::Graphics&) override;

    /** What paint() draws, the region's top left at the origin, for a lane that
        draws its regions itself: the lane looks up the track and its number once
        for all of them rather than each region for itself. */
    void paintRegion (juce::Graphics&, tracktion_engine::Track&, int audioTrackNumber);

    /** Adds what paintRegion() would draw to the lane's batch; false, adding
        nothing, when the region has more to show (selection, level band, a
        waveform being made or read from its file) and is to be painted by itself. */
    bool addToBatch (ClipPainting::RegionBatch&, tracktion_engine::Track&, int audioTrackNumber);

    /** Set by the lane when it has drawn the region in the paint under way, so that
        the region's own paint() leaves it; cleared by that paint() or the lane's. */
    bool drawnByLane = false;

    /** Picks the file the waveform shows: the source, or its stretched copy (also
        called when a stretched copy has been made). */
    void updateThumbnail();

    tracktion_engine::AudioClipBase& getAudioClip() const;
    tracktion_engine::SmartThumbnail* getThumbnail() const noexcept;

    static void drawWaveform (juce::Graphics&, tracktion_engine::AudioClipBase&, tracktion_engine::SmartThumbnail&,
                              juce::Colour, int left, int right, int height, int laneWidth, double visibleLength);

    class SharedThumbnail;

private:
    std::shared_ptr<SharedThumbnail> thumbnail;

    /** The region's columns that lie in the view, in its own coordinates. */
    juce::Range<int> getColumnsInView (int laneWidth, double visibleLength) const;

    /** The thumbnail's time shown by the region's columns x0 to x1. */
    static tracktion_engine::EditTimeRange getWaveformTime (tracktion_engine::AudioClipBase&, tracktion_engine::SmartThumbnail&,
                                                            int x0, int x1, int laneWidth, double visibleLength);
};

//==============================================================================
/** A MIDI region with its notes. */
class MidiClipComponent  : public ClipComponent
{
public:
    using ClipComponent::ClipComponent;

    void paint (juce::Graphics&) override;
};

//==============================================================================
/** The take a track is recording, growing as it records. No mouse handling. */
class RecordingClipComponent  : public juce::Component,
                                private juce::Timer
{
public:
    RecordingClipComponent (tracktion_engine::Track::Ptr, EditViewState&);
    ~RecordingClipComponent() override;

    void paint (juce::Graphics&) override;
    void updatePosition();

    /** The part of the component to draw and the thumbnail times it shows;
        true when the take has wrapped round the loop. */
    bool getBoundsAndTime (juce::Rectangle<int>& bounds, tracktion_engine::EditTimeRange& times) const;

private:
    tracktion_engine::Track::Ptr track;
    EditViewState& editViewState;
    tracktion_engine::RecordingThumbnailManager::Thumbnail::Ptr thumbnail;
    double punchInTime = -1.0;

    void timerCallback() override     { updatePosition(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingClipComponent)
};

} // namespace Brevane
