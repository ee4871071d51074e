/*
 * Runs a background worker over the chosen clips and swaps in the files it writes. start() builds
 * the targets and passes their items to the worker in the same order; when the worker completes,
 * finish() matches errors to targets by index and changes the clips on the message thread. The
 * targets and the dialog are shared with the worker's callbacks, since start() may return before
 * the run ends.
 */
#include "RegionMuteRun.h"

#include "App/Dialogs/ProgressDialog.h"
#include "EditPanel.h"
#include "Project/EditOperations.h"
#include "Project/RegionMuteWorker.h"

namespace Brevane
{

namespace te = tracktion_engine;

juce::Array<te::AudioClipBase*> RegionMuteRun::chooseClips (const te::Edit& edit, const te::SelectionManager& sm,
                                                            bool muteOutside)
{
    if (! muteOutside)
        return EditOperations::getTargetClips (edit, sm);

    auto clips = EditOperations::getSelectedAudioClips (sm);

    if (clips.isEmpty())
        clips = EditOperations::getClipsOfSelectedTracks (sm);

    if (clips.isEmpty())
        clips = EditOperations::getAudioClipsInRange (edit, {});

    return clips;
}

juce::StringArray RegionMuteRun::finish (te::Edit& edit, const std::vector<EditOperations::RegionMuteTarget>& targets,
                                         bool cancelled, const juce::StringArray& errors)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::StringArray failures;
    // Set with the first clip that really changes, so all changes of a run undo together and a run
    // that changes nothing adds no undo step.
    bool undoStepStarted = false;

    for (size_t i = 0; i < targets.size(); ++i)
    {
        auto& target = targets[i];
        auto& destination = target.item.destination;

        if (cancelled)
        {
            if (destination != juce::File() && destination.existsAsFile())
                destination.deleteFile();

            continue;
        }

        // StringArray gives an empty string for an index past its end, so an item without an entry
        // counts as free of errors here and is left to the size test.
        auto error = errors[(int) i];

        // The name was reserved by an empty file; anything short of a complete,
        // non-empty result must not replace the clip's sound.
        if (error.isEmpty() && destination.getSize() == 0)
            error = TRANS ("The new file was not written.");

        // A clip taken off its track during the run is passed over, with no failure line.
        if (error.isEmpty() && target.clip->getClipTrack() == nullptr)
            continue;

        if (error.isNotEmpty())
        {
            destination.deleteFile();
            failures.add (target.clip->getName() + " (" + target.item.source.getFileName() + "): " + error);
            continue;
        }

        if (! undoStepStarted)
        {
            edit.getUndoManager().beginNewTransaction();
            undoStepStarted = true;
        }

        EditOperations::setClipSourceFile (edit, *target.clip, destination);
    }

    return failures;
}

void RegionMuteRun::start (EditPanel& panel, bool muteOutside)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (panel.edit == nullptr || panel.selectionManager == nullptr)
        return;

    auto worker = RegionMuteWorker::create();
    panel.regionMuteWorker = worker;

    std::shared_ptr<ProgressDialog> dialog;

    // Without a display (a command-line run, the unit tests) the run goes on all the same.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        RegionMuteWorker* workerPtr = worker.get();
        dialog = std::make_shared<ProgressDialog> (TRANS ("Processing..."), [workerPtr] { workerPtr->cancel(); }, true);
    }

    auto& edit = *panel.edit;
    auto range = EditOperations::getSelectedRange (edit);
    auto targets = std::make_shared<std::vector<EditOperations::RegionMuteTarget>> (
                       EditOperations::makeRegionMuteTargets (edit, chooseClips (edit, *panel.selectionManager, muteOutside), range));

    RegionMuteWorker::Request request;
    request.muteOutside = muteOutside;

    // Item i belongs to target i, and finish() looks up error i for it; adding or leaving out an
    // item here would give errors to the wrong clips.
    for (auto& t : *targets)
        request.items.add (t.item);

    worker->onProgress = [dialog] (double fraction)
    {
        if (dialog != nullptr)
            dialog->setProgress (fraction);
    };

    juce::Component::SafePointer<EditPanel> safePanel (&panel);
    std::weak_ptr<te::Edit> weakEdit (panel.edit);
    // A plain pointer, because the worker holds this callback: a counted reference in it would
    // make the worker keep itself alive.
    RegionMuteWorker* workerPtr = worker.get();

    worker->onComplete = [safePanel, weakEdit, workerPtr, targets, dialog]
    {
        auto editNow = weakEdit.lock();

        // If the edit was closed meanwhile there is nothing to change, but the dialog below still
        // has to go.
        if (editNow != nullptr)
        {
            auto failures = finish (*editNow, *targets, workerPtr->wasCancelled(), workerPtr->getErrors());

            if (! failures.isEmpty())
                editNow->engine.getUIBehaviour().showWarningAlert ({},
                    TRANS ("These regions could not be processed and are unchanged:") + "\n" + failures.joinIntoString ("\n"));
        }

        if (dialog != nullptr)
            dialog->exitModalState (0);

        // The worker is still inside this call; it is let go afterwards.
        juce::MessageManager::callAsync ([safePanel, workerPtr]
        {
            // A newer run may have put its own worker in the panel by then; only this run's worker
            // is released.
            if (safePanel != nullptr && safePanel->regionMuteWorker.get() == workerPtr)
                safePanel->regionMuteWorker = nullptr;
        });
    };

    worker->setRequest (request);
    worker->start();

    if (dialog != nullptr && worker->isRunning())
        dialog->enterModalState (true, nullptr, false);
}

} // namespace Brevane
