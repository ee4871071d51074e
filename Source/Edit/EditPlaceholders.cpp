#include "EditPlaceholders.h"

#include "App/Dialogs/BrevaneDialogWindow.h"
#include "EditPanel.h"
#include "RecordControl.h"
#include "RegionMuteRun.h"
#include "TrackHeaderComponent.h"
#include "TrackInputMenus.h"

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

void EditHooks::toggleRecord (EditPanel& panel)
{
    RecordControl::toggleRecord (*panel.edit);
}

void EditHooks::processRegionMute (EditPanel& panel, bool muteOutside)
{
    RegionMuteRun::start (panel, muteOutside);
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

void EditHooks::showInputMenu (TrackHeaderComponent& header, te::AudioTrack& track)
{
    TrackInputMenus::showInputMenu (header, track);
}

void EditHooks::showChannelModeMenu (TrackHeaderComponent& header, te::AudioTrack& track)
{
    TrackInputMenus::showChannelModeMenu (header, track);
}

} // namespace Brevane
