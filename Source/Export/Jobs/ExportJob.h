#pragma once

#include "Engine/tracktion_engine.h"
#include "Export/Dialog/ExportOption.h"
#include <atomic>
#include <memory>
#include <mutex>

namespace Brevane
{

/** The state of an export job, and the result of one of its pipeline steps. */
enum class ExportJobState : int
{
    idle = 0,
    rendering = 1,
    postProcessing = 2,
    copying = 3,        // also the success of the post-process
    copied = 4,
    finished = 5,       // also the success of the loudness pass and the video step
    cancelled = 6,
    failed = 7
};

/** State and error text of a job or step, safe to read from any thread. */
class ExportJobStatus
{
public:
    ExportJobStatus() = default;
    ExportJobStatus (ExportJobStatus&&) noexcept;
    ExportJobStatus& operator= (const ExportJobStatus&) = delete;

    void setRendering()                     { set (ExportJobState::rendering); }
    void setFailed (const juce::String& message);

    /** Finished, with a note for the user about the result (or none). */
    void setFinished (const juce::String& note = {});
    void set (ExportJobState);

    ExportJobState getState() const;

    /** The message of a failure; empty in every other state, whatever was stored. */
    juce::String getErrorMessage() const;

    /** The note of a finished job; empty in every other state. */
    juce::String getNote() const;

    /** Takes the other's state and message without ever holding both locks. */
    void assignFrom (const ExportJobStatus& other);

    static ExportJobStatus make (ExportJobState, const juce::String& message = {});

private:
    mutable std::mutex lock;
    ExportJobState state = ExportJobState::idle;
    juce::String message;
};

//==============================================================================
/** Told by the engine (on the message thread) that a render has ended; the job's
    thread polls it. */
class RenderingJobListener  : public tracktion_engine::RenderManager::Job::Listener
{
public:
    void jobFinished (tracktion_engine::RenderManager::Job&, bool completedOk) override;

    bool hasFinished() const;
    bool hasCompletedOk() const;

private:
    mutable std::mutex lock;
    bool finished = false, completedOk = false;
};

//==============================================================================
/** The base of the export jobs, run once on the engine's background pool while
    the export progress dialog polls it. A constructor that fails records it in
    the job's status; such a job is never queued, and runs no work if it is. */
class IExportJobBase  : public tracktion_engine::ThreadPoolJobWithProgress
{
public:
    ~IExportJobBase() override;

    /** The job for option.exportType, with its own copies of the target and the
        option; nullptr for a type no job exists for. Message thread. */
    static std::shared_ptr<IExportJobBase> create (tracktion_engine::Edit&, const juce::URL& target, const ExportOption&);

    /** Set once run() has returned. */
    std::atomic<bool> finished { false };

    JobStatus runJob() final;

    bool canCancel() const override         { return false; }
    virtual ExportJobState getState() const = 0;

    /** Asks the job to stop. One still waiting on its pool is taken off it and
        ends at once as cancelled, cleaned up: the pool would drop it unrun, and
        its finished flag, which the progress dialog waits for, would never be
        set. Message thread. */
    void cancel();
    virtual juce::String getErrorMessage() const = 0;

    /** Shown under "Complete" when the job has finished: what the user should
        know about the delivered result; empty when there is nothing to tell. */
    virtual juce::String getCompletionNote() const      { return {}; }

protected:
    explicit IExportJobBase (const juce::String& name);

    virtual void run() = 0;

    /** The job's own status, which a cancel before the job ran ends as cancelled. */
    virtual ExportJobStatus& getStatus() = 0;

    /** Lets go of everything the job set up (its scratch files, the mixer's
        card). Run once whatever the ending, through cleanUpOnce: after run() on
        the job's thread, on the message thread for a job taken off its pool
        before it ran, and from the destructor of a job that never ran (one that
        failed at creation is never queued). */
    virtual void cleanUp() = 0;

    /** Runs cleanUp unless it has run already. Each job's destructor calls it. */
    void cleanUpOnce();

    /** Runs the body unless the status already failed, turning exceptions into
        a failed status: nothing propagates to the pool. */
    static void runGuarded (ExportJobStatus&, const std::function<void()>& body);

    /** Reads this job's exit flag; handed to every step as its cancel check. */
    std::function<bool()> getShouldCancel();

    /** Waits for the render, polling every pollMs; false when the exit flag was
        raised first. progress gets the render's own progress. */
    bool waitForRender (tracktion_engine::RenderManager::Job&, const RenderingJobListener&,
                        int pollMs, const std::function<void (float)>& progress);

private:
    std::atomic<bool> cleanedUp { false };
};

//==============================================================================
/** Asks the engine to render the whole edit, every track mixed, into a WAV file;
    a render already running for that file is shared, unless onBlockWritten is
    given (see Renderer::Parameters::onBlockWritten): that render is the
    caller's own. Message thread. */
tracktion_engine::RenderManager::Job::Ptr createEditRenderJob (tracktion_engine::Edit&, const juce::File& destination,
                                                               double sampleRate, int bitDepth,
                                                               std::function<void (const juce::AudioBuffer<float>&, int)> onBlockWritten = {});

/** The export's scratch folder ("export" in the engine's temporary folder),
    emptied and created again. Failure gives the system's reason. */
juce::File prepareExportFolder (tracktion_engine::Engine&, juce::Result& result);

/** Deletes the folder with its contents, but only if it is named "export". */
void removeExportFolder (const juce::File& folder);

/** Takes the job off its pool, waiting up to timeoutMs, and lets go of it; a job
    still running then is kept alive until its run has returned. Message thread. */
void removeAndReleaseExportJob (std::shared_ptr<IExportJobBase>& job, int timeoutMs = 10000);

} // namespace Brevane
