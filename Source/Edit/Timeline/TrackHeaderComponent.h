#pragma once

#include "TrackComponentBase.h"

namespace Brevane
{

/** The block at the left end of a track's row: icon, colour strip and name,
    the Solo, Mute and record-arm buttons, the fader, the effect dialog's
    button, the channel mode, the input chooser and the collapse button. A
    click selects the track. It follows the edit's state and refreshes its
    controls on the next turn of the message loop. */
class TrackHeaderComponent  : public TrackComponentBase
{
public:
    TrackHeaderComponent (EditViewState&, tracktion_engine::Track::Ptr, int);
    ~TrackHeaderComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The colour strip of an audio track by its 0-based index among the edit's audio tracks. */
    static juce::Colour getStripColour (int audioTrackIndex);

    /** The large and small icon of an audio track numbered 1 to 12; empty names otherwise. */
    static std::pair<juce::String, juce::String> getIconNames (int audioTrackNumber);

    /** The buttons' actions, as their clicks run them. */
    void soloClicked();
    void muteClicked();
    void armClicked();
    void effectClicked();

    /** Mono/Stereo texts, the channel button's and the Input button's visibility. */
    void refreshChannelAndInputControls();

    juce::Label& getNameLabel() noexcept                { return nameLabel; }
    juce::DrawableButton& getCollapseButton() noexcept  { return collapseButton; }
    juce::DrawableButton& getSoloButton() noexcept      { return soloButton; }
    juce::DrawableButton& getMuteButton() noexcept      { return muteButton; }
    juce::DrawableButton& getArmButton() noexcept       { return armButton; }
    juce::TextButton& getInputButton() noexcept         { return inputButton; }
    juce::TextButton& getEffectButton() noexcept        { return effectButton; }
    juce::TextButton& getChannelButton() noexcept       { return channelButton; }
    juce::Label& getChannelLabel() noexcept             { return channelLabel; }
    juce::Slider& getVolumeSlider() noexcept            { return volumeSlider; }
    juce::DocumentWindow* getEffectDialog() const noexcept { return effectDialog.get(); }

    /** The name of the audio device's input, read by the Input button's rule; the
        device manager's own by default. */
    static std::function<juce::String()> inputDeviceNameOverride;

    /** The input device's name: inputDeviceNameOverride's when set, else the device manager's. */
    static juce::String getInputDeviceName (tracktion_engine::Engine&);

private:
    juce::DrawableImage largeIcon, smallIcon;
    juce::Label nameLabel;
    juce::DrawableButton collapseButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton armButton { "Arn", juce::DrawableButton::ImageFitted };
    juce::DrawableButton muteButton { "Mute", juce::DrawableButton::ImageStretched };
    juce::DrawableButton soloButton { "Solo", juce::DrawableButton::ImageStretched };
    juce::TextButton inputButton { "Input@rectangle@light" };
    juce::TextButton effectButton { "Effect@default" };
    juce::Slider volumeSlider;
    juce::Label channelLabel;
    juce::TextButton channelButton { "MonoOrStereo@rectangle@light" };
    std::unique_ptr<juce::DocumentWindow> effectDialog;
    juce::ValueTree editState;
    bool wasCollapsed = false;

    tracktion_engine::AudioTrack* getAudioTrack() const;
    bool isCollapsed() const                    { return track->hidden.get(); }
    void updateCollapseButton();
    void updateMuteFromAudibility();
    void postRefresh();

    void valueTreeChanged() override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override              { if (parent == track->state) postRefresh(); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override       { if (parent == track->state) postRefresh(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    JUCE_DECLARE_WEAK_REFERENCEABLE (TrackHeaderComponent)
    JUCE_DECLARE_NON_COPYABLE (TrackHeaderComponent)
};

} // namespace Brevane
