/*
 * Carries an export job from creation to clean-up: create picks the job type, runJob runs it on
 * the pool's thread, and cancel, on the message thread, either ends a waiting job itself or leaves
 * a running one to notice its exit flag. The threads share the mutex-guarded status and render
 * listener, and the atomic finished and cleanedUp flags. Free functions at the end set up the
 * render and its scratch folder, and release the job.
 */
#include "ExportJob.h"
#include "PolyFileExportJob.h"
#include "StereoMixExportJob.h"
#include "WavFilesExportJob.h"
#include "Project/ProgressableJob.h"

namespace te = tracktion_engine;

namespace Brevane
{

// A mutex cannot move, so the new status gets its own and locks just the source; no other thread
// can see the new object yet.
ExportJobStatus::ExportJobStatus (ExportJobStatus&& other) noexcept
{
    const std::lock_guard<std::mutex> sl (other.lock);
    state = other.state;
    message.swapWith (other.message);
}

// The message stays as it was, and the getters hide it by state. setFinished overwrites it even
// with an empty note, so an old failure text cannot come up as one.
void ExportJobStatus::set (ExportJobState newState)
{
    const std::lock_guard<std::mutex> sl (lock);
    state = newState;
}

void ExportJobStatus::setFailed (const juce::String& newMessage)
{
    const std::lock_guard<std::mutex> sl (lock);
    state = ExportJobState::failed;
    message = newMessage;
}

void ExportJobStatus::setFinished (const juce::String& note)
{
    const std::lock_guard<std::mutex> sl (lock);
    state = ExportJobState::finished;
    message = note;
}

ExportJobState ExportJobStatus::getState() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return state;
}

juce::String ExportJobStatus::getErrorMessage() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return state == ExportJobState::failed ? message : juce::String();
}

juce::String ExportJobStatus::getNote() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return state == ExportJobState::finished ? message : juce::String();
}

void ExportJobStatus::assignFrom (const ExportJobStatus& other)
{
    if (&other == this)
        return;

    ExportJobState otherState;
    juce::String otherMessage;

    {
        const std::lock_guard<std::mutex> sl (other.lock);
        otherState = other.state;
        otherMessage = other.message;
    }

    const std::lock_guard<std::mutex> sl (lock);
    state = otherState;
    message = otherMessage;
}

ExportJobStatus ExportJobStatus::make (ExportJobState s, const juce::String& text)
{
    ExportJobStatus status;
    status.state = s;
    status.message = text;
    return status;
}

//==============================================================================
void RenderingJobListener::jobFinished (te::RenderManager::Job& job, bool ok)
{
    {
        // Both flags change under one lock, so a poller that sees finished also reads the right
        // completedOk.
        const std::lock_guard<std::mutex> sl (lock);
        completedOk = ok;
        finished = true;
    }

    job.removeListener (this);
}

bool RenderingJobListener::hasFinished() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return finished;
}

bool RenderingJobListener::hasCompletedOk() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return completedOk;
}

//==============================================================================
IExportJobBase::IExportJobBase (const juce::String& name)
    : ThreadPoolJobWithProgress (name)
{
}

// cleanUp cannot be reached from here, as the derived part is already gone; hence the call in each
// job's own destructor.
IExportJobBase::~IExportJobBase() = default;

std::shared_ptr<IExportJobBase> IExportJobBase::create (te::Edit& edit, const juce::URL& target, const ExportOption& option)
{
    JUCE_ASSERT_MESSAGE_THREAD

    switch (option.exportType)
    {
        case ExportOption::stereoMix:   return std::make_shared<StereoMixExportJob> (edit, target, option);
        case ExportOption::polyFile:    return std::make_shared<PolyFileExportJob> (edit, target, option);
        case ExportOption::wavFiles:    return std::make_shared<WavFilesExportJob> (edit, target, option);
        default:                        break;
    }

    return {};
}

juce::ThreadPoolJob::JobStatus IExportJobBase::runJob()
{
    run();
    cleanUpOnce();
    // Set last, so that whoever polls finished can count on the clean-up being done.
    finished = true;
    return jobHasFinished;
}

void IExportJobBase::cleanUpOnce()
{
    // exchange lets exactly one caller through, so the destructor's later call does nothing after
    // a normal run.
    if (! cleanedUp.exchange (true))
        cleanUp();
}

void IExportJobBase::cancel()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (finished.load())
        return;

    if (manager == nullptr)
    {
        signalJobShouldExit();
        return;
    }

    // Under the pool's lock the job is either taken off unstarted, or told to exit.
    if (manager->pool.removeJob (this, true, 0) && ! finished.load())
    {
        // For a running job, removeJob gives false after its zero wait, and the job ends through
        // runJob. The second look at finished covers one that ended in the meantime, whose own
        // result has to stand.
        auto& status = getStatus();

        if (status.getState() != ExportJobState::failed)
            status.set (ExportJobState::cancelled);

        cleanUpOnce();
        finished = true;
    }
}

void IExportJobBase::runGuarded (ExportJobStatus& status, const std::function<void()>& body)
{
    if (status.getState() == ExportJobState::failed)
        return;

    // bad_alloc is itself a std::exception, so its handler has to come first.
    try
    {
        body();
    }
    catch (const std::bad_alloc& e)
    {
        status.setFailed (TRANS ("Out of memory") + ": " + e.what());
    }
    catch (const std::exception& e)
    {
        status.setFailed (TRANS ("Unknown error: ") + e.what());
    }
}

std::function<bool()> IExportJobBase::getShouldCancel()
{
    // The function holds a bare pointer to the job and must not outlive it.
    return [this] { return shouldExit(); };
}

bool IExportJobBase::waitForRender (te::RenderManager::Job& render, const RenderingJobListener& listener,
                                    int pollMs, const std::function<void (float)>& progress)
{
    // True says only that the render ended; hasCompletedOk tells whether it worked. A raised exit
    // flag is noticed after about one pollMs at most, and the render itself is not stopped here.
    while (! listener.hasFinished())
    {
        if (shouldExit())
            return false;

        if (progress != nullptr)
            progress (render.getCurrentTaskProgress());

        juce::Thread::sleep (pollMs);
    }

    return true;
}

//==============================================================================
te::RenderManager::Job::Ptr createEditRenderJob (te::Edit& edit, const juce::File& destination,
                                                 double sampleRate, int bitDepth,
                                                 std::function<void (const juce::AudioBuffer<float>&, int)> onBlockWritten)
{
    auto options = te::RenderOptions::forGeneralExporter (edit);
    options->setFilename (destination.getFullPathName(), false);
    options->setFormat (te::RenderOptions::wav);
    options->setSampleRate ((int) sampleRate);
    options->setBitDepth (bitDepth);

    auto params = options->getRenderParameters (edit, nullptr, {});
    params.category = 0;
    params.destFile = destination;
    params.onBlockWritten = std::move (onBlockWritten);

    return te::EditRenderJob::getOrCreateRenderJob (edit.engine, params, false, false, false);
}

juce::File prepareExportFolder (te::Engine& engine, juce::Result& result)
{
    // The path is fixed, so calling this while another export is using the folder would delete its
    // files. The folder comes back even on failure: check result before using it.
    auto folder = engine.getTemporaryFileManager().getTempDirectory().getChildFile ("export");
    folder.deleteRecursively();
    result = folder.createDirectory();
    return folder;
}

void removeExportFolder (const juce::File& folder)
{
    // Guards against a folder set up wrongly: nothing but "export" is ever deleted here.
    if (folder.getFileName() == "export")
        folder.deleteRecursively();
}

void removeAndReleaseExportJob (std::shared_ptr<IExportJobBase>& job, int timeoutMs)
{
    // The caller's pointer is emptied before the wait begins, so code that reads it meanwhile
    // finds no job.
    auto taken = std::move (job);
    job.reset();
    removeAndReleasePoolJob (std::move (taken), timeoutMs);
}

} // namespace Brevane
