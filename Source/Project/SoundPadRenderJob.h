#pragma once

#include "Engine/tracktion_engine.h"
#include "ProgressableJob.h"

namespace Brevane
{

struct SoundPadRenderParams
{
    tracktion_engine::Edit* edit = nullptr;
    juce::File destination;
};

/** Renders a whole edit, mixed down, into one 16-bit 48 kHz stereo file for a
    sound pad (job name "SoundPadRender"), with the edit's master fader held at
    0 dB meanwhile: the pad's level is the pad's own setting, not part of its
    sound.

    The render is started by the constructor (message thread). The job succeeds
    only when the render completed and its file is in place; a failed render
    ends with a failure text, and a cancel with "cancelled" once the render has
    stopped. In both cases no destination file is left. The fader is put back
    on the message thread before the completion is called. */
class SoundPadRenderJob  : public ProgressableJob,
                           private tracktion_engine::RenderManager::Job::Listener
{
public:
    explicit SoundPadRenderJob (const SoundPadRenderParams&);
    ~SoundPadRenderJob() override;

    JobStatus runJob() override;
    float getCurrentTaskProgress() override;
    bool canCancel() const override     { return true; }
    juce::Result getCancelResult() const override;

    static constexpr int stopTimeoutMs = 10000;

private:
    juce::WeakReference<tracktion_engine::Edit> edit;
    juce::File destination;
    juce::CriticalSection renderLock;
    tracktion_engine::RenderManager::Job::Ptr render;   // let go of when stopped
    float savedMasterPosition = 0.0f;
    std::atomic<bool> finished { false }, completedOk { false }, hasRun { false };
    juce::WaitableEvent wake;

    void jobFinished (tracktion_engine::RenderManager::Job&, bool completedOk) override;
    void stopRenderAndRemoveFile();
    void restoreMasterFader();

    JUCE_DECLARE_NON_COPYABLE (SoundPadRenderJob)
};

/** What the pad wave editor's "Apply Edit" needs of its pad, so that the render
    depends on no more of the pad model than this. */
struct PadSoundTarget
{
    virtual ~PadSoundTarget() = default;

    /** The project's "Sound Pad" folder. */
    virtual juce::File getSoundPadFolder() const = 0;

    /** The pad's present sound file name; the new file is named after it. */
    virtual juce::String getPadFileName() const = 0;

    /** Message thread, after a successful render only: point the pad at its new file. */
    virtual void assignRenderedFile (const juce::File&) = 0;
};

namespace EditOperations
{
    std::shared_ptr<SoundPadRenderJob> createSoundPadRenderJob (tracktion_engine::Edit&, const juce::File& destination,
                                                               std::function<void (float)> progressCallback,
                                                               std::function<void (const juce::Result&)> completionCallback);

    /** "Apply Edit": renders the pad editor's edit into a new file beside the pad's
        present one (which is never touched) behind the progress dialog, and on
        success hands it to the target. onDone gets the result in every case. */
    void renderPadSound (tracktion_engine::Edit&, std::shared_ptr<PadSoundTarget>,
                         RunningJobSlot& runningJob,
                         std::function<void (const juce::Result&)> onDone);
}

} // namespace Brevane
