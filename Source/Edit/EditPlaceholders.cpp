#include "EditPlaceholders.h"

#include "App/Dialogs/BrevaneDialogWindow.h"
#include "EditPanel.h"
#include "EditProcessingFlows.h"
#include "FileListPanel.h"
#include "Export/ExportLaunch.h"
#include "TrackHeaderComponent.h"
#include "SoundPad/PadPanel.h"
#include "SoundPad/PadSettingDialog.h"

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    /** PLACEHOLDER: the effect dialog's frame without its rack. */
    class EmptyEffectDialog  : public BrevaneDialogWindow
    {
    public:
        explicit EmptyEffectDialog (te::AudioTrack& track)
            : BrevaneDialogWindow (TRANS ("Effect") + " - " + track.getName(), false)
        {
            auto content = std::make_unique<juce::Component>();
            content->setSize (588, 364 - titleBarHeight);
            setContent (std::move (content));
        }
    };

    /** PLACEHOLDER: a panel of the edit screen's background colour. */
    class EmptyPanel  : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override    { g.fillAll (juce::Colour (0xffebebeb)); }
    };
}

std::unique_ptr<juce::DocumentWindow> EditHooks::createEffectDialog (te::AudioTrack& track)
{
    return std::make_unique<EmptyEffectDialog> (track);     // PLACEHOLDER: the effect rack dialog
}

std::unique_ptr<juce::Component> EditHooks::createPadPanel()
{
    return std::make_unique<PadPanel>();
}

void EditHooks::showPadSettingsDialog()
{
    PadSettingDialog::show();
}

void EditHooks::launchExport (EditPanel&)
{
    // PLACEHOLDER: the export dialog, whose "Execute" calls startExport (panel, option, target)
}

void EditHooks::startExport (EditPanel& panel, const ExportOption& option, const juce::URL& target)
{
    if (panel.edit == nullptr)
        return;

    // The panel's export slot holds the launch, which holds the running job.
    auto launch = std::static_pointer_cast<ExportLaunch> (panel.exportJob);

    if (launch == nullptr)
    {
        launch = std::make_shared<ExportLaunch>();
        panel.exportJob = launch;

        // The panel owns the launch, so it outlives both callbacks.
        launch->onReattachMeter = [&panel] { panel.attachMasterLevelClient(); };
        launch->showResult = [] (juce::MessageBoxIconType icon, const juce::String& text)
        {
            if (EditPanel::messageBoxOverride != nullptr)
                EditPanel::messageBoxOverride (icon, {}, text);
            else
                juce::AlertWindow::showMessageBoxAsync (icon, {}, text);
        };
    }

    launch->startExport (*panel.edit, option, target);
}

void EditHooks::toggleRecord (EditPanel&)
{
    // PLACEHOLDER: starting and stopping a recording
}

void EditHooks::processRegionMute (EditPanel&, bool)
{
    // PLACEHOLDER: region mute and region play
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

void EditHooks::showInputMenu (TrackHeaderComponent&, te::AudioTrack&)
{
    // PLACEHOLDER: the input menu
}

void EditHooks::showChannelModeMenu (TrackHeaderComponent&, te::AudioTrack&)
{
    // PLACEHOLDER: the Mono/Stereo menu
}

} // namespace Brevane
