#pragma once

#include "ProgressableJob.h"
#include "Engine/tracktion_engine.h"
#include "Engine/render/RenderManager.h"
#include "Engine/render/Renderer.h"

namespace Brevane
{

/** One run of regions of a track to render into one file. */
struct CombineItem
{
    tracktion_engine::Track::Ptr track;
    juce::Array<tracktion_engine::Clip::Ptr> clips;
    juce::File destination;
};

struct ClipsCombineParams
{
    tracktion_engine::Edit* edit = nullptr;
    juce::Array<CombineItem> items;
};

/** Renders each item's regions through the engine into its destination and, when
    every render has completed, replaces them by one region playing the file.
    A render that failed or was cancelled replaces nothing: the destinations are
    deleted and the job ends with a failure. */
class ClipsCombineRenderJob  : public ProgressableJob,
                               private tracktion_engine::RenderManager::Job::Listener
{
public:
    /** Message thread: the render parameters are taken from the edit here. */
    explicit ClipsCombineRenderJob (const ClipsCombineParams&);
    ~ClipsCombineRenderJob() override;

    JobStatus runJob() override;
    float getCurrentTaskProgress() override;
    bool canCancel() const override     { return true; }

    /** How long runJob() sleeps between looks at its renders. */
    static constexpr int pollIntervalMs = 100;

private:
    tracktion_engine::Edit* edit;
    juce::Array<CombineItem> items;
    std::vector<tracktion_engine::Renderer::Parameters> renderParams;

    juce::CriticalSection renderLock;
    juce::ReferenceCountedArray<tracktion_engine::RenderManager::Job> renders;

    std::atomic<bool> finished { false };
    int numEnded = 0;           // message thread
    bool anyFailed = false;     // message thread

    void jobFinished (tracktion_engine::RenderManager::Job&, bool completedOk) override;
    void detachFromRenders();
    void stopRendersAndWait();
    void deleteDestinations();
    bool replaceClips();

    JUCE_DECLARE_NON_COPYABLE (ClipsCombineRenderJob)
};

namespace EditOperations
{
    using CombineGroups = juce::Array<juce::Array<tracktion_engine::AudioClipBase*>>;

    /** With audio tracks selected: all clips of each selected track holding any.
        Otherwise, per track of the selected audio clips: every audio clip wholly
        inside the span from the earliest start to the latest end of the selected
        ones on that track, selected or not. Tracks in track order, clips by start. */
    CombineGroups getCombineGroups (const tracktion_engine::SelectionManager&);

    /** Combines getCombineGroups' groups. */
    void combineSelectedClips (tracktion_engine::Edit&, tracktion_engine::SelectionManager&, std::function<void()> onDone);

    /** Combines the given regions (of one track) into one. */
    void combineClipList (tracktion_engine::Edit&, const juce::Array<tracktion_engine::Clip*>&, std::function<void()> onDone);

    /** Renders every group of two or more regions into a new WAV file in the
        project's "Podcast" folder, behind the progress dialog, and replaces each
        group by one region playing its file, as one undo step. Tracks render
        dry and at 0 dB and get their states back afterwards. onDone runs on the
        message thread when the run has ended, whatever the outcome; a failure
        is shown to the user. Without any group to render nothing starts and
        onDone runs at once. Message thread. */
    void combineClips (tracktion_engine::Edit&, const CombineGroups&, std::function<void()> onDone);

    std::shared_ptr<ProgressableJob> createClipsCombineRenderJob (const ClipsCombineParams&,
                                                                 JobProgressCallback, JobCompletionCallback);
}

} // namespace Brevane
