#pragma once

#include "FlaggedAsyncUpdater.h"
#include "TrackComponentBase.h"

namespace Brevane
{

class ClipComponent;
class RecordingClipComponent;

/** The lane of one track: the strip right of its header in which the track's
    regions sit, placed by time. It follows the track's state and rebuilds or
    re-places its region components on the next turn of the message loop. */
class TrackComponent  : public TrackComponentBase,
                        public FlaggedAsyncUpdater,
                        private juce::ChangeListener
{
public:
    TrackComponent (EditViewState&, tracktion_engine::Track::Ptr);
    ~TrackComponent() override;

    juce::Array<ClipComponent*> getClipComponents() const;

    /** The take this track is recording, shown while it grows; null otherwise. */
    RecordingClipComponent* getRecordingClipComponent() const noexcept     { return recordingClip.get(); }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Where a region of the given time span sits in a lane of this size. */
    static juce::Rectangle<int> getClipBounds (const EditViewState&, double start, double end,
                                               int laneWidth, int laneHeight, bool collapsed);

private:
    juce::OwnedArray<ClipComponent> clips;
    std::unique_ptr<RecordingClipComponent> recordingClip;
    bool clipsChanged = false, positionsChanged = false, recordingChanged = false;

    bool isCollapsed() const;
    void buildClipComponents();
    void buildRecordingClipComponent();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void valueTreeChanged() override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (TrackComponent)
};

} // namespace Brevane
