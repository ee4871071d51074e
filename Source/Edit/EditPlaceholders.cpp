#include "EditPlaceholders.h"

#include "App/Dialogs/BrevaneDialogWindow.h"
#include "EditPanel.h"
#include "Effects/EffectDialogWindow.h"
#include "TrackHeaderComponent.h"

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    /** PLACEHOLDER: a panel of the edit screen's background colour. */
    class EmptyPanel  : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override    { g.fillAll (juce::Colour (0xffebebeb)); }
    };
}

std::unique_ptr<juce::DocumentWindow> EditHooks::createEffectDialog (te::AudioTrack& track)
{
    return std::make_unique<EffectDialogWindow> (track);
}

std::unique_ptr<juce::Component> EditHooks::createPadPanel()
{
    return std::make_unique<EmptyPanel>();                   // PLACEHOLDER: the pad panel
}

void EditHooks::showPadSettingsDialog()
{
    // PLACEHOLDER: the pad settings dialog
}

void EditHooks::launchExport (EditPanel&)
{
    // PLACEHOLDER: the export dialog and its job
}

void EditHooks::toggleRecord (EditPanel&)
{
    // PLACEHOLDER: starting and stopping a recording
}

void EditHooks::processRegionMute (EditPanel&, bool)
{
    // PLACEHOLDER: region mute and region play
}

void EditHooks::saveMixerConfig (EditPanel&)
{
    // PLACEHOLDER: saving the mixer's configuration
}

void EditHooks::loadMixerConfig (EditPanel&)
{
    // PLACEHOLDER: loading a configuration into the mixer
}

void EditHooks::applyAutomaticEffect (EditPanel&)
{
    // PLACEHOLDER: the automatic effect pass
}

void EditHooks::toggleTimeStretchMode (EditPanel&)
{
    // PLACEHOLDER: the time-stretch switch
}

std::unique_ptr<juce::Component> EditHooks::createFileListPanel()
{
    return nullptr;                                          // PLACEHOLDER: the File List panel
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
