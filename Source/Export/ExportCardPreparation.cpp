#include "ExportCardPreparation.h"
#include "App/MainComponent.h"
#include "MIDI/KettoraManager/KettoraManager.h"

namespace Brevane
{

KettoraThread::KettoraThread (KettoraManager& m)
    : ProgressableJob ({}), kettora (m)
{
}

juce::ThreadPoolJob::JobStatus KettoraThread::runJob()
{
    if (beforePreparing != nullptr)
        beforePreparing();

    auto result = juce::Result::ok();

    if (! kettora.prepareForWriting())
    {
        const auto why = kettora.getStorageProblem();
        result = juce::Result::fail (TRANS ("Cannot write to the file.") + (why.isNotEmpty() ? "\n" + why : juce::String()));
    }

    complete (result);
    return jobHasFinished;
}

namespace
{
    /** Gives the card back without blocking the message thread: the release
        waits for the mixer. The pool owns and deletes it. */
    class ReleaseCardJob  : public tracktion_engine::ThreadPoolJobWithProgress
    {
    public:
        explicit ReleaseCardJob (KettoraManager& m) : ThreadPoolJobWithProgress ({}), kettora (m) {}

        float getCurrentTaskProgress() override     { return -1.0f; }

        JobStatus runJob() override
        {
            // Nobody waits for this job: a card that stays with the computer is
            // told to the user here, who must eject it before the mixer uses it.
            if (! kettora.releaseStorage())
                if (auto problem = kettora.getStorageProblem(); problem.isNotEmpty())
                    juce::MessageManager::callAsync ([problem] { MainComponent::showWarning (problem); });

            return jobHasFinished;
        }

    private:
        KettoraManager& kettora;
    };

}

void releaseCardInBackground (tracktion_engine::Engine& engine, KettoraManager& manager)
{
    engine.getBackgroundJobs().addJob (new ReleaseCardJob (manager), true);
}

ExportCardPreparation::ExportCardPreparation (tracktion_engine::Engine& e, KettoraManager& m,
                                              std::function<void (const juce::String&)> warn)
    : engine (e), manager (m), showWarning (std::move (warn))
{
}

ExportCardPreparation::~ExportCardPreparation()
{
    // The preparation may need the message thread (the audio device closes
    // there), so nothing waits for it here: a running job is kept until it
    // returns, and its continuation gives the card back.
    if (job != nullptr)
        removeAndReleaseJob (job, 0);
}

bool ExportCardPreparation::prepare (std::function<void (const juce::File&)> onReady)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A second preparation would hand the same card to a second export, and the
    // one whose dialog had gone meanwhile would give it back under the other.
    if (job != nullptr)
        return false;

    auto newJob = std::make_shared<KettoraThread> (manager);
    newJob->beforePreparing = beforePreparing;
    juce::WeakReference<ExportCardPreparation> safeThis (this);
    std::weak_ptr<ProgressableJob> ownJob (newJob);
    auto* enginePtr = &engine;
    auto* managerPtr = &manager;

    newJob->completionCallback = [safeThis, ownJob, enginePtr, managerPtr, onReady] (const juce::Result& result)
    {
        juce::MessageManager::callAsync ([safeThis, ownJob, enginePtr, managerPtr, onReady, result]
        {
            if (safeThis == nullptr)
            {
                // The dialog went while the card was being prepared.
                releaseCardInBackground (*enginePtr, *managerPtr);
                return;
            }

            if (safeThis->job != nullptr && safeThis->job == ownJob.lock())
                removeAndReleaseJob (safeThis->job, safeThis->removalTimeoutMs);

            if (result.failed())
            {
                // The preparation may have got the card half way; the mixer gets it back.
                releaseCardInBackground (*enginePtr, *managerPtr);

                if (safeThis->showWarning != nullptr)
                    safeThis->showWarning (result.getErrorMessage());

                if (onReady != nullptr)
                    onReady ({});

                return;
            }

            auto root = managerPtr->getDeviceRoot();

            if (onReady != nullptr)
                onReady (root.isLocalFile() ? root.getLocalFile() : juce::File());
        });
    };

    job = newJob;
    engine.getBackgroundJobs().addJob (job.get(), false);
    return true;
}

void ExportCardPreparation::release()
{
    releaseCardInBackground (engine, manager);
}

} // namespace Brevane
