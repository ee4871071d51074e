/*
 * Runs the edit screen's longer operations: the automatic effect, switching time stretch mode, and
 * saving or loading the mixer configuration. Each flow checks its preconditions first and returns
 * quietly when one is missing, then starts a job or opens a question whose answer arrives later.
 * Because the panel or its edit can disappear in between, the callbacks hold weak references and
 * check them again before going on. The panel's runningJob slot keeps the effect and configuration
 * jobs from starting while another occupies it. Three replaceable functions can stand in for the
 * dialogs and the device check.
 */
#include "EditProcessingFlows.h"
#include "EditPanel.h"
#include "App/ApplicationHelpers.h"
#include "App/Devices/DeviceReadiness.h"
#include "App/Files/ProjectFiles.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "MIDI/TransferJobs/LoadConfigThread.h"
#include "MIDI/TransferJobs/SaveConfigThread.h"
#include "Project/AutomaticEffectJob.h"
#include "Project/EditOperations.h"
#include "Project/Project.h"
#include "Project/TimeStretchRender.h"
#include "SoundPad/PadCardJob.h"

namespace te = tracktion_engine;

namespace Brevane::EditFlows
{

// While one of these three is set, it is used in place of the matching dialog or check; null
// selects the real one. They are globals, so a replacement stays in force for every panel until it
// is reset.
std::function<void (const juce::String&, std::function<void (bool)>)> askOkCancelOverride;
std::function<void (const juce::File&, std::function<void (const juce::File&)>)> chooseFolderOverride;
std::function<bool (bool)> deviceCheckOverride;

namespace
{
    // With a callback given, the JUCE box returns at once and the answer comes later. An override
    // may answer before this function returns, so callers must be ready for both.
    void askOkCancel (const juce::String& text, std::function<void (bool)> answer)
    {
        if (askOkCancelOverride != nullptr)
        {
            askOkCancelOverride (text, std::move (answer));
            return;
        }

        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, {}, text,
                                            TRANS ("OK"), TRANS ("Cancel"), nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int result)
                                            {
                                                // The OK button of this box reports 1; Cancel
                                                // reports 0 and gives false.
                                                answer (result == 1);
                                            }));
    }

    // forWriting is false for saving the mixer's configuration to disk and true for loading one
    // into it.
    bool isDeviceReady (bool forWriting)
    {
        return deviceCheckOverride != nullptr ? deviceCheckOverride (forWriting)
                                              : checkDeviceReady (forWriting);
    }

    /** The configuration jobs run like the pad transfers: no Cancel, and the
        dialog closes half a second after the job has ended, without holding the
        screen meanwhile. A failure's text follows as a warning. */
    void runConfigurationJob (EditPanel& panel, std::shared_ptr<ProgressableJob> job, const juce::String& title)
    {
        // The panel's runningJob slot is passed along, which is the slot the callers test before
        // they get here.
        startPadCardJob (panel.engine, panel.runningJob, std::move (job), title, 500, nullptr);
    }

    const juce::String& getTimeStretchQuestion()
    {
        // The entire text is the key TRANS looks up, including the space before one of the line
        // breaks. Changing a character here without changing the translation files makes the
        // question appear in English.
        static const juce::String text ("Time Stretch Mode: ON\nYou can adjust the length of the selected region without changing pitch.\n"
                                        "- To adjust length, drag the end point of the region. \n"
                                        "- You can process multiple tracks at once.\n"
                                        "- If a track contains multiple regions, they will be combined into one for this processing.");
        return text;
    }
}

//==============================================================================
void applyAutomaticEffect (EditPanel& panel)
{
    // A filled runningJob slot means another job is under way, and the request is dropped without
    // a message.
    if (panel.edit == nullptr || panel.selectionManager == nullptr || panel.runningJob != nullptr)
        return;

    juce::Component::SafePointer<EditPanel> safePanel (&panel);

    EditOperations::runAutomaticEffect (*panel.edit, *panel.selectionManager, panel.runningJob,
                                        [safePanel] (const juce::Result&)
                                        {
                                            // The render leaves the playback without the meter's client.
                                            if (safePanel != nullptr)
                                                safePanel->attachMasterLevelClient();
                                        });
}

juce::Result finishTimeStretchRender (te::Edit& edit, EditViewState& view)
{
    // A track the flattening could not make one region from 0 (its file could
    // not be placed) keeps the mode off: it would work on regions it cannot handle.
    for (auto* track : te::getAudioTracks (edit))
    {
        // Zero clips pass, one clip passes only if it starts at exactly 0.0, and two or more fail.
        // A single clip starting at 1.5 seconds therefore keeps the mode off, and the first
        // failing track names itself in the message.
        auto clips = EditOperations::getAudioClipsOfTrack (*track);

        if (clips.size() >= 2)
            return juce::Result::fail (TRANS ("Time Stretch Mode could not be turned on: the track \"XTRACKX\" still has more than one region.")
                                           .replace ("XTRACKX", track->getName()));

        if (clips.size() == 1 && clips.getFirst()->getPosition().getStart() != 0.0)
            return juce::Result::fail (TRANS ("Time Stretch Mode could not be turned on: the region of the track \"XTRACKX\" does not start at the beginning.")
                                           .replace ("XTRACKX", track->getName()));
    }

    // The setting is on just for this one assignment and must be put back right after it. The
    // failures above return before it is touched, so they cannot leave it on.
    view.setTimeStretchModeUndoable (true);
    view.timeStretchMode = true;
    view.setTimeStretchModeUndoable (false);
    return juce::Result::ok();
}

void toggleTimeStretchMode (EditPanel& panel)
{
    auto* editComponent = panel.getEditComponent();

    if (panel.edit == nullptr || editComponent == nullptr || panel.selectionManager == nullptr)
        return;

    auto& view = editComponent->getEditViewState();

    // Either sign of the mode being on leads to switching it off, so a button and a view state
    // that disagree both end up off. No notification is sent, since the click handling must not
    // run again from here.
    if (panel.timeStretchButton.getToggleState() || view.timeStretchMode.get())
    {
        panel.timeStretchButton.setToggleState (false, juce::dontSendNotification);
        view.timeStretchMode = false;
        return;
    }

    // When no track needs rendering, the mode goes on directly, without the question or a job.
    if (! EditOperations::needsTrackRender (*panel.edit))
    {
        view.timeStretchMode = true;
        return;
    }

    juce::Component::SafePointer<EditPanel> safePanel (&panel);
    // A weak reference does not keep the edit alive while the question or the render is pending,
    // so closing the project is not held up by it.
    juce::WeakReference<te::Edit> weakEdit (panel.edit.get());

    askOkCancel (TRANS (getTimeStretchQuestion()), [safePanel, weakEdit] (bool ok)
    {
        // Another project may have been opened in the meantime. The panel then still exists but
        // shows a different edit, and the answer no longer applies to it.
        if (! ok || safePanel == nullptr || weakEdit == nullptr || safePanel->edit.get() != weakEdit.get())
            return;

        EditOperations::renderTracksForTimeStretch (*weakEdit, *safePanel->selectionManager,
                                                    [safePanel, weakEdit] (const juce::Result& rendered)
        {
            // Checked a second time because the render also takes time, during which the panel or
            // edit may have changed.
            if (safePanel == nullptr || weakEdit == nullptr || safePanel->edit.get() != weakEdit.get())
                return;

            auto outcome = rendered;

            // Compared before the general failure test so that a cancel gets its own message
            // without an error text. Only a successful render goes on to finishTimeStretchRender,
            // which can still fail and is then reported the same way.
            if (rendered == ProgressableJob::getCanceledResult())
                outcome = juce::Result::fail (TRANS ("Time Stretch Mode was not turned on: the processing was cancelled."));
            else if (rendered.failed())
                outcome = juce::Result::fail (TRANS ("Time Stretch Mode could not be turned on.") + "\n" + rendered.getErrorMessage());
            else if (auto* component = safePanel->getEditComponent())
                outcome = finishTimeStretchRender (*weakEdit, component->getEditViewState());

            // Done for success, failure and cancel alike, and before any message, so the master
            // meter has its client again in each case.
            safePanel->attachMasterLevelClient();

            if (outcome.failed())
                EditPanel::showMessage (juce::MessageBoxIconType::WarningIcon, {}, outcome.getErrorMessage());
        });
    });
}

//==============================================================================
void saveMixerConfig (EditPanel& panel)
{
    // The device is checked first, so without a ready mixer neither the project nor the job slot
    // is looked at.
    if (! isDeviceReady (false))
        return;

    auto project = getCurrentProject();

    if (project == nullptr || panel.runningJob != nullptr)
        return;

    runConfigurationJob (panel, std::make_shared<SaveConfigThread> (getKettoraManager(), project->getKettoraFolder()),
                         TRANS ("Saving Config."));
}

void loadMixerConfig (EditPanel& panel)
{
    if (! isDeviceReady (true))
        return;

    auto project = getCurrentProject();

    // runningJob is not tested here but in loadMixerConfigFrom, because a job could still start
    // while the folder is being chosen.
    if (project == nullptr)
        return;

    juce::Component::SafePointer<EditPanel> safePanel (&panel);
    // Shared by the override and the real chooser, so both lead through the same checks. The panel
    // may be gone by the time a folder is picked.
    auto chosen = [safePanel] (const juce::File& folder)
    {
        if (safePanel != nullptr)
            loadMixerConfigFrom (*safePanel, folder);
    };

    if (chooseFolderOverride != nullptr)
    {
        chooseFolderOverride (project->getKettoraFolder(), chosen);
        return;
    }

    // Held by a shared pointer because the choice arrives after this function has returned, and a
    // JUCE chooser has to stay alive until then.
    auto chooser = std::make_shared<juce::FileChooser> (TRANS ("Choose Location"), project->getKettoraFolder(), juce::String(), true);
    runFileChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                    [chosen] (const juce::FileChooser& c) { chosen (c.getResult()); });
}

void loadMixerConfigFrom (EditPanel& panel, const juce::File& folder)
{
    // A cancelled chooser yields an empty File, which ends the flow without a warning.
    if (folder == juce::File())
        return;

    // Both entries must lie directly inside the chosen folder: picking its parent or the SOUNDPAD
    // folder itself brings up the warning, and no job starts.
    if (! folder.getChildFile ("kettora.sys").existsAsFile() || ! folder.getChildFile ("SOUNDPAD").exists())
    {
        EditPanel::showMessage (juce::MessageBoxIconType::WarningIcon, {}, TRANS ("Invalid Config Files"));
        return;
    }

    if (panel.runningJob != nullptr)
        return;

    runConfigurationJob (panel, std::make_shared<LoadConfigThread> (getKettoraManager(), folder), TRANS ("Load Config."));
}

} // namespace Brevane::EditFlows
