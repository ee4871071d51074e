#include "ExportCardPreparation.h"
#include "MIDI/KettoraManager/KettoraManager.h"

namespace Brevane
{

KettoraThread::KettoraThread (KettoraManager& m)
    : ProgressableJob ({}), kettora (m)
{
}

juce::ThreadPoolJob::JobStatus KettoraThread::runJob()
{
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
            kettora.releaseStorage();
            return jobHasFinished;
        }

    private:
        KettoraManager& kettora;
    };

    void releaseCardOnPool (tracktion_engine::Engine& engine, KettoraManager& manager)
    {
        engine.getBackgroundJobs().addJob (new ReleaseCardJob (manager), true);
    }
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

void ExportCardPreparation::prepare (std::function<void (const juce::File&)> onReady)
{
    if (job != nullptr)
        removeAndReleaseJob (job, removalTimeoutMs);

    auto newJob = std::make_shared<KettoraThread> (manager);
    juce::WeakReference<ExportCardPreparation> safeThis (this);
    auto* enginePtr = &engine;
    auto* managerPtr = &manager;

    newJob->completionCallback = [safeThis, enginePtr, managerPtr, onReady] (const juce::Result& result)
    {
        juce::MessageManager::callAsync ([safeThis, enginePtr, managerPtr, onReady, result]
        {
            if (safeThis == nullptr)
            {
                // The dialog went while the card was being prepared.
                releaseCardOnPool (*enginePtr, *managerPtr);
                return;
            }

            if (safeThis->job != nullptr)
                removeAndReleaseJob (safeThis->job, safeThis->removalTimeoutMs);

            if (result.failed())
            {
                // The preparation may have got the card half way; the mixer gets it back.
                releaseCardOnPool (*enginePtr, *managerPtr);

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
}

void ExportCardPreparation::release()
{
    releaseCardOnPool (engine, manager);
}

} // namespace Brevane
