/*
 * Runs a job on the engine's background pool and carries its end back to the message thread. The
 * job's completion callback posts a message, the message starts a settle timer, and only the
 * timer's callback releases the job, closes the dialog and reports the result. The caller's slot
 * keeps the job alive and also marks the card as busy.
 */
#include "PadCardJob.h"
#include "App/Application.h"
#include "App/Dialogs/ProgressDialog.h"
#include "Project/ProjectManager.h"
#include "Engine/tracktion_engine.h"

namespace te = tracktion_engine;

namespace Brevane
{

bool startPadCardJob (te::Engine& engine, RunningJobSlot& runningJob,
                      std::shared_ptr<ProgressableJob> job, const juce::String& dialogTitle, int settleMs,
                      std::function<void (const juce::Result&)> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (job == nullptr || runningJob != nullptr)
        return false;

    std::shared_ptr<ProgressDialog> dialog;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        dialog = std::make_shared<ProgressDialog> (dialogTitle, [] {}, false);

    // The callbacks outlive this call, so they hold the slot weakly. The job is weak too: a shared
    // pointer inside its own callback would keep it alive for ever.
    juce::WeakReference<RunningJobSlot> slot (&runningJob);
    auto* enginePtr = &engine;
    std::weak_ptr<ProgressableJob> weakJob (job);

    job->progressCallback = [dialog] (float fraction)
    {
        if (dialog != nullptr)
            dialog->setProgress (fraction);
    };

    job->completionCallback = [=] (const juce::Result& result)
    {
        juce::MessageManager::callAsync ([=]
        {
            juce::Timer::callAfterDelay (std::max (1, settleMs), [=]
            {
                // If the engine has gone meanwhile, nothing below runs, not even onDone.
                if (! te::Engine::getEngines().contains (enginePtr))
                    return;

                auto finished = weakJob.lock();

                // Emptied before onDone runs, so onDone may start the next job.
                if (auto* owner = slot.get(); owner != nullptr && *owner == finished)
                    owner->reset();

                removeAndReleaseJob (finished, 10000);

                if (dialog != nullptr)
                    dialog->exitModalState (0);

                if (onDone != nullptr)
                    onDone (result);

                if (result.failed())
                    enginePtr->getUIBehaviour().showWarningAlert ({}, result.getErrorMessage());
            });
        });
    };

    runningJob = job;
    // The pool does not own the job (false); the slot does.
    engine.getBackgroundJobs().addJob (job.get(), false);

    if (dialog != nullptr)
        dialog->enterModalState (true, nullptr, false);

    return true;
}

te::Engine& getApplicationEngine()
{
    auto& app = Application::getApp();

    if (app.engine != nullptr)
        return *app.engine;

    jassert (app.projectManager != nullptr && app.projectManager->getEngine() != nullptr);
    return *app.projectManager->getEngine();
}

} // namespace Brevane
