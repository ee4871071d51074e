/*
 * Runs one export at a time from the message thread: it silences nothing the user muted by hand
 * for good, since mutes and solos are noted and cleared before the job is made and put back when
 * it ends. The job runs on the engine's background pool while a progress dialog, or a timer where
 * there is no display, watches it. Both paths, and a job that could not be created, end in
 * exportFinished, which releases the job and reports the outcome.
 */
#include "ExportLaunch.h"
#include "Export/Dialog/ExportProgressDialog.h"
#include "Project/EditOperations.h"

namespace te = tracktion_engine;

namespace Brevane
{

ExportLaunch::ExportLaunch()
{
    showResult = [] (juce::MessageBoxIconType icon, const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (icon, {}, text);
    };

    createJob = [] (te::Edit& edit, const juce::URL& target, const ExportOption& option)
    {
        return IExportJobBase::create (edit, target, option);
    };
}

ExportLaunch::~ExportLaunch()
{
    // The timer's callback holds a plain pointer to the job, so it has to stop before the job is
    // released below.
    headlessPoll.stopTimer();

    if (job != nullptr)
        job->cancel();

    removeAndReleaseExportJob (job, removalTimeoutMs);
    masterReference.clear();
}

void ExportLaunch::startExport (te::Edit& edit, const ExportOption& option, const juce::URL& target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    headlessPoll.stopTimer();

    if (job != nullptr)
    {
        job->cancel();
        removeAndReleaseExportJob (job, removalTimeoutMs);
    }

    // Whatever cannot be read now renders as silence; the result says so.
    unreadableFiles = findUnreadableAudioFiles (edit);

    // Cleared before the job is made: the render is planned, with the tracks it
    // hears, when the job asks for it.
    auto snapshot = EditOperations::getMuteAndSoloStates (edit);
    EditOperations::resetMuteAndSolo (edit);

    job = createJob (edit, target, option);
    // The edit may be closed before the export ends; the mutes are then simply not restored.
    juce::WeakReference<te::Edit> weakEdit (&edit);

    // Such a job never reaches the pool, so nothing would call back later; finishing here restores
    // the mutes and reports the failure.
    if (job == nullptr || job->getState() == ExportJobState::failed)
    {
        exportFinished (weakEdit, snapshot);
        return;
    }

    running = true;
    // With false the pool does not delete the job: this object shares its ownership and reads the
    // result after the run.
    edit.engine.getBackgroundJobs().addJob (job.get(), false);

    juce::WeakReference<ExportLaunch> weakThis (this);
    auto finish = [weakThis, weakEdit, snapshot]
    {
        if (auto* self = weakThis.get())
            self->exportFinished (weakEdit, snapshot);
    };

    // Without a display there is no dialog to notice the end of the job.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        auto* polled = job.get();
        headlessPoll.onTimer = [this, polled, finish]
        {
            if (polled->finished.load())
            {
                // Finishing releases the job that polled points to, so another tick must not
                // follow.
                headlessPoll.stopTimer();
                finish();
            }
        };
        headlessPoll.startTimer (ExportProgressDialog::pollIntervalMs);
        return;
    }

    auto* dialog = new ExportProgressDialog (TRANS ("Exporting..."), job.get(), finish);

    // The dialog turns modal in a later message, and the safe pointer skips this if it has been
    // deleted by then.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ExportProgressDialog> (dialog)]
    {
        if (auto* d = safe.getComponent())
            d->enterModalState (true, nullptr, false);
    });
}

void ExportLaunch::exportFinished (juce::WeakReference<te::Edit> weakEdit, const juce::Array<juce::uint16>& snapshot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    running = false;

    if (auto* edit = weakEdit.get())
        EditOperations::restoreMuteAndSolo (*edit, snapshot);

    // Everything the report needs is copied before the job is released. Without a job the state
    // counts as failed with an empty error, which shows plain "Failed".
    const auto state = job != nullptr ? job->getState() : ExportJobState::failed;
    const auto error = job != nullptr ? job->getErrorMessage() : juce::String();
    const auto note = job != nullptr ? job->getCompletionNote() : juce::String();

    removeAndReleaseExportJob (job, removalTimeoutMs);

    // By the time the message arrives this object may be gone or the callback cleared, so both are
    // checked again.
    if (onReattachMeter != nullptr)
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<ExportLaunch> (this)]
        {
            if (auto* self = weakThis.get())
                if (self->onReattachMeter != nullptr)
                    self->onReattachMeter();
        });

    if (showResult == nullptr)
        return;

    switch (state)
    {
        case ExportJobState::finished:
        {
            auto text = TRANS ("Complete");

            if (note.isNotEmpty())
                text << "\n\n" << note;

            if (unreadableFiles.isEmpty())
                showResult (juce::MessageBoxIconType::InfoIcon, text);
            else
                showResult (juce::MessageBoxIconType::WarningIcon, text + "\n\n" + getUnreadableFilesNoteAfterExport (unreadableFiles));
            break;
        }

        case ExportJobState::cancelled:
            break;

        case ExportJobState::failed:
            showResult (juce::MessageBoxIconType::WarningIcon,
                        error.isEmpty() ? TRANS ("Failed") : TRANS ("Failed") + "\n\n" + error);
            break;

        case ExportJobState::idle:
        case ExportJobState::rendering:
        case ExportJobState::postProcessing:
        case ExportJobState::copying:
        case ExportJobState::copied:
        default:
            // A job that ended without reaching an end state did not deliver.
            showResult (juce::MessageBoxIconType::WarningIcon, TRANS ("Failed"));
            break;
    }
}

void reattachMasterLevelMeter (te::Edit& edit, te::LevelMeasurer::Client& client)
{
    if (auto* context = edit.getTransport().ensureContextAllocated (false))
    {
        // Removing the client first keeps it registered once, however often this is called.
        context->masterLevels.removeClient (client);
        context->masterLevels.addClient (client);
    }
}

} // namespace Brevane
