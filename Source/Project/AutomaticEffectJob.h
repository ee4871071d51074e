#pragma once

#include "Engine/tracktion_engine.h"
#include "ProgressableJob.h"
#include "TracksRenderJob.h"

namespace Brevane
{

/** One track of the automatic clean-up pass. */
struct AutomaticEffectItem
{
    tracktion_engine::AudioTrack::Ptr track;
    bool stereo = false;
    bool normalise = false;
    juce::File destination;
};

struct AutomaticEffectParams
{
    tracktion_engine::Edit* edit = nullptr;
    juce::Array<AutomaticEffectItem> items;
};

/** The one-button clean-up of a recording (job name "AutomaticEfect"): every
    item's track is rendered through a noise gate with fixed settings into the
    engine's temporary folder "automatic", and the renders of the items marked
    for it are peak-normalised to -1 dBFS into their destinations; the others
    are moved there as rendered.

    The gates are added for the job's duration only and without undo steps, so
    the edit and its undo history are as before once the job has ended, however
    it ends. Progress: 0 … 0.8 rendering, 0.8 … 1 normalising. */
class AutomaticEffectJob  : public ProgressableJob
{
public:
    explicit AutomaticEffectJob (const AutomaticEffectParams&);
    ~AutomaticEffectJob() override;

    JobStatus runJob() override;
    float getCurrentTaskProgress() override;
    bool canCancel() const override     { return true; }

    /** -1 dBFS. */
    static double getTargetPeak()       { return std::pow (10.0, -0.05); }

    /** The gate's settings, by parameter identifier. */
    static const std::vector<std::pair<const char*, float>>& getGateSettings();

    /** Where the intermediate renders go: the engine's temporary folder / "automatic". */
    static juce::File getWorkFolder (tracktion_engine::Engine&);

    /** How long the pass waits, whenever it ends, for its stopped renders to end. */
    static constexpr int renderStopTimeoutMs = 60000;

private:
    tracktion_engine::Edit* edit;
    juce::Array<AutomaticEffectItem> items;

    std::shared_ptr<TracksRenderJob> renderJob;
    juce::Array<TrackRenderItem> renderItems;
    std::atomic<double> renderShare { 0.0 }, normaliseShare { 0.0 };

    juce::Result run();

    JUCE_DECLARE_NON_COPYABLE (AutomaticEffectJob)
};

/** Rewrites source into destination with its peak at targetPeak and the given
    bits per sample; a silent file, or one already at the target and bit depth,
    is moved instead. The destination is written beside itself and replaced
    only when complete. progress gets 0 … 1 (half for the peak pass); shouldStop
    ends the work with the "canceled" result. */
juce::Result normaliseAudioFile (const juce::File& source, const juce::File& destination,
                                 double targetPeak, int bitsPerSample,
                                 const std::function<void (float)>& progress,
                                 const std::function<bool()>& shouldStop);

namespace EditOperations
{
    std::shared_ptr<AutomaticEffectJob> createAutomaticEffectJob (const AutomaticEffectParams&,
                                                                 std::function<void (float)> progressCallback,
                                                                 std::function<void (const juce::Result&)> completionCallback);

    /** One item per audio track holding regions: the first four positions mono and
        normalised, the others stereo as rendered; each destination a new file in
        the project's "Podcast" folder named after the track's first region's
        source (created at once, so that the names stay distinct). */
    juce::Array<AutomaticEffectItem> makeAutomaticEffectItems (tracktion_engine::Edit&);

    /** The "Automatic" command: runs the job behind the progress dialog with the
        track states neutralised. On success each new file becomes its track's
        one region from 0 (selected, trimming what it covers), all in one undo
        step; on failure the new files are deleted, and a failure other than a
        cancel is shown. The track states are restored in every case, then
        onDone gets the result. */
    void runAutomaticEffect (tracktion_engine::Edit&, tracktion_engine::SelectionManager&,
                             RunningJobSlot& runningJob,
                             std::function<void (const juce::Result&)> onDone);
}

} // namespace Brevane
