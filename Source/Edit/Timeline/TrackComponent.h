#pragma once

#include "Edit/FlaggedAsyncUpdater.h"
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
                        public juce::DragAndDropTarget,
                        public juce::FileDragAndDropTarget,
                        private juce::ChangeListener
{
public:
    TrackComponent (EditViewState&, tracktion_engine::Track::Ptr);
    ~TrackComponent() override;

    juce::Array<ClipComponent*> getClipComponents() const;

    /** The take this track is recording, shown while it grows; null otherwise. */
    RecordingClipComponent* getRecordingClipComponent() const noexcept     { return recordingClip.get(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Where a region of the given time span sits in a lane of this size. */
    static juce::Rectangle<int> getClipBounds (const EditViewState&, double start, double end,
                                               int laneWidth, int laneHeight, bool collapsed);

    // Files from the desktop and rows of the File List become regions at the drop time.
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** Copies the files into the project's "Podcast" folder (converted to the
        channel count of the track each lands on) and inserts them as regions
        starting at the time, the first on the track, each next one on the next
        track of the same parent; the new regions end up selected and cut out
        what they cover of older regions. Stereo files meant for mono tracks
        stop it all with a warning. Returns how many regions were inserted. */
    static int insertAudioFiles (tracktion_engine::Edit&, tracktion_engine::SelectionManager&, tracktion_engine::AudioTrack&,
                                 const juce::StringArray& paths, double time);

private:
    juce::OwnedArray<ClipComponent> clips;
    std::unique_ptr<RecordingClipComponent> recordingClip;
    bool clipsChanged = false, positionsChanged = false, recordingChanged = false;
    juce::Range<double> laidOutView;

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
