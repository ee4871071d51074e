#pragma once

#include "Engine/tracktion_engine.h"
#include "ProgressableJob.h"

namespace Brevane
{

/** One track to render alone into its own file. */
struct TrackRenderItem
{
    tracktion_engine::AudioTrack::Ptr track;
    juce::File destination;
    bool stereo = false;
    int bitDepth = 24;
    double sampleRate = 96000.0;
};

struct TracksRenderParams
{
    tracktion_engine::Edit* edit = nullptr;
    juce::Array<TrackRenderItem> items;
};

/** Renders each item's track, alone and dry of the master chain, over the whole
    edit into the item's file (job name "TracksRender").

    The renders are started by the constructor (message thread) and run side
    by side on the engine's pool; the job itself only waits for them.
    It succeeds only when every render completed: a render that failed or was
    stopped ends the job with a failure naming the file, and that file is not
    left behind. With no items the job ends at once with success, as there is
    nothing to do. On cancel the running renders are stopped before the job
    reports "canceled", so nobody deletes a file a render is still writing, and
    the files of the renders that had already completed are deleted: a cancelled
    job leaves none of its files behind. */
class TracksRenderJob  : public ProgressableJob,
                         private tracktion_engine::RenderManager::Job::Listener,
                         private juce::Thread::Listener
{
public:
    explicit TracksRenderJob (const TracksRenderParams&);
    ~TracksRenderJob() override;

    JobStatus runJob() override;

    /** The mean of the renders' progress; 0 with none. Any thread. */
    float getCurrentTaskProgress() override;
    bool canCancel() const override     { return true; }

    /** The renders, in item order (one per distinct destination). */
    juce::ReferenceCountedArray<tracktion_engine::RenderManager::Job> getRenders() const;

    /** How long a cancel waits for the running render to stop. */
    static constexpr int stopTimeoutMs = 10000;

private:
    tracktion_engine::Edit* edit;
    juce::Array<TrackRenderItem> items;
    juce::CriticalSection rendersLock;
    juce::ReferenceCountedArray<tracktion_engine::RenderManager::Job> renders;   // emptied when stopped

    // Written on the message thread by the renders' end notifications, read by the pool thread.
    std::atomic<int> numEnded { 0 };
    std::atomic<bool> finished { false };
    juce::StringArray failedFiles;     // message thread only, until finished is set
    juce::String startFailure;         // set by the constructor
    juce::WaitableEvent wake;

    void jobFinished (tracktion_engine::RenderManager::Job&, bool completedOk) override;
    void exitSignalSent() override;
    void cancelledBeforeRunning() override;
    void stopRenders();
    void detachFromRenders();

    JUCE_DECLARE_NON_COPYABLE (TracksRenderJob)
};

namespace EditOperations
{
    /** Builds the job (which starts its renders) and sets both callbacks. Message thread. */
    std::shared_ptr<TracksRenderJob> createTracksRenderJob (const TracksRenderParams&,
                                                           std::function<void (float)> progressCallback,
                                                           std::function<void (const juce::Result&)> completionCallback);
}

} // namespace Brevane
