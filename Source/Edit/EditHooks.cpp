/*
 * Connects the edit screen to the features built beside it. Outside the export, each function
 * simply makes a panel or passes the call on. For an export, launchExport opens the dialog with a
 * callback, and the callback gives the chosen option and target to startExport if the panel still
 * exists. startExport keeps one ExportLaunch in the panel's slot and starts it on the edit that is
 * open at that moment.
 */
#include "EditHooks.h"

#include "App/Dialogs/BrevaneDialogWindow.h"
#include "EditPanel.h"
#include "EditProcessingFlows.h"
#include "Effects/EffectDialogWindow.h"
#include "Edit/Files/FileListPanel.h"
#include "Export/ExportLaunch.h"
#include "Export/Dialog/TabbedExportDialogComponent.h"
#include "RecordControl.h"
#include "RegionMuteRun.h"
#include "SoundPad/PadPanel.h"
#include "SoundPad/PadSettingDialog.h"
#include "Edit/Timeline/TrackHeaderComponent.h"
#include "Edit/Timeline/TrackInputMenus.h"

namespace Brevane
{

namespace te = tracktion_engine;

std::unique_ptr<juce::DocumentWindow> EditHooks::createEffectDialog (te::AudioTrack& track)
{
    return std::make_unique<EffectDialogWindow> (track);
}

std::unique_ptr<juce::Component> EditHooks::createPadPanel()
{
    return std::make_unique<PadPanel>();
}

void EditHooks::showPadSettingsDialog()
{
    PadSettingDialog::show();
}

void EditHooks::launchExport (EditPanel& panel)
{
    if (panel.edit == nullptr)
        return;

    // The dialog may outlive the panel if the project closes while it is open.
    juce::Component::SafePointer<EditPanel> safePanel (&panel);

    showExportDialog (*panel.edit, [safePanel] (const ExportOption& option, const juce::URL& target)
    {
        if (safePanel != nullptr)
            startExport (*safePanel, option, target);
    });
}

void EditHooks::startExport (EditPanel& panel, const ExportOption& option, const juce::URL& target)
{
    // The panel can outlast its edit: if the project closes while the dialog is open, the callback
    // still arrives here and must do nothing.
    if (panel.edit == nullptr)
        return;

    // The panel's export slot holds the launch, which holds the running job.
    auto launch = std::static_pointer_cast<ExportLaunch> (panel.exportJob);

    // The first export creates the launch and later ones reuse it, callbacks included. The cast
    // above does no type check, so nothing but an ExportLaunch may be put in this slot.
    if (launch == nullptr)
    {
        launch = std::make_shared<ExportLaunch>();
        panel.exportJob = launch;

        // The panel owns the launch, so it outlives both callbacks.
        launch->onReattachMeter = [&panel] { panel.attachMasterLevelClient(); };
        launch->showResult = [] (juce::MessageBoxIconType icon, const juce::String& text)
        {
            EditPanel::showMessage (icon, {}, text);
        };
    }

    launch->startExport (*panel.edit, option, target);
}

void EditHooks::toggleRecord (EditPanel& panel)
{
    // The edit is dereferenced unchecked, so callers must make sure there is one, as the record
    // button and recordingStateChanged do.
    RecordControl::toggleRecord (*panel.edit);
}

void EditHooks::processRegionMute (EditPanel& panel, bool muteOutside)
{
    RegionMuteRun::start (panel, muteOutside);
}

void EditHooks::saveMixerConfig (EditPanel& panel)
{
    EditFlows::saveMixerConfig (panel);
}

void EditHooks::loadMixerConfig (EditPanel& panel)
{
    EditFlows::loadMixerConfig (panel);
}

void EditHooks::applyAutomaticEffect (EditPanel& panel)
{
    EditFlows::applyAutomaticEffect (panel);
}

void EditHooks::toggleTimeStretchMode (EditPanel& panel)
{
    EditFlows::toggleTimeStretchMode (panel);
}

std::unique_ptr<juce::Component> EditHooks::createFileListPanel()
{
    return std::make_unique<FileListPanel>();
}

void EditHooks::showInputMenu (TrackHeaderComponent& header, te::AudioTrack& track)
{
    TrackInputMenus::showInputMenu (header, track);
}

void EditHooks::showChannelModeMenu (TrackHeaderComponent& header, te::AudioTrack& track)
{
    TrackInputMenus::showChannelModeMenu (header, track);
}

} // namespace Brevane
