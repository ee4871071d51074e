/*
 * Turns clicks on a track's header into changes of the track, and changes of the edit's state back
 * into what the header shows. The click methods write solo, mute, arm or the collapsed flag to the
 * model. The edit's value tree then calls valueTreePropertyChanged, which sets the matching
 * control without sending its own notification back, apart from the fader. Channel mode and input
 * visibility take a slower path: postRefresh queues refreshChannelAndInputControls, so they are
 * read after the change has settled. Collapsing is kept in the track's hidden property, and
 * resized and the refresh both consult it.
 */
#include "TrackHeaderComponent.h"

#include "App/AssetManager.h"
#include "App/Widgets/ButtonImages.h"
#include "App/EngineHelpers.h"
#include "Edit/EditHooks.h"
#include "Engine/devices/InputDeviceInstance.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "Project/EditOperations.h"
#include "Edit/TextPicture.h"

namespace Brevane
{

namespace te = tracktion_engine;

std::function<juce::String()> TrackHeaderComponent::inputDeviceNameOverride;

namespace
{
    // True for a state tree that is itself a track of one of these kinds. valueTreePropertyChanged
    // hears changes from the whole edit, and this test separates track properties from those of
    // plugins, inputs and view state.
    bool isTrackTree (const juce::ValueTree& v)
    {
        using namespace te::IDs;
        return v.hasType (TRACK) || v.hasType (FOLDERTRACK) || v.hasType (MARKERTRACK) || v.hasType (TEMPOTRACK)
            || v.hasType (CHORDTRACK) || v.hasType (ARRANGERTRACK) || v.hasType (AUTOMATIONTRACK);
    }

    void setUpImageButton (juce::DrawableButton& button, const juce::String& base)
    {
        setButtonImages (button, "Icons/" + base + "_Normal.png", "Icons/" + base + "_Over.png", "Icons/" + base + "_On.png", {},
                         "Icons/" + base + "_On.png", "Icons/" + base + "_OverOn.png", {}, {});
        // A click must not flip the button by itself: the lit state is set from the track after
        // the action has run. A refused click, such as arming during a recording, therefore leaves
        // the button as it was.
        button.setClickingTogglesState (false);
    }
}

// Fills the controls from the track first and registers as a listener near the end, so the setup
// itself raises no callbacks. Button actions are attached for audio tracks only, and the lambdas
// fetch the track, and the volume plugin where needed, anew on each call instead of keeping
// pointers to them.
TrackHeaderComponent::TrackHeaderComponent (EditViewState& evs, te::Track::Ptr t, int)
    : TrackComponentBase (evs, std::move (t)),
      editState (evs.edit.state)
{
    auto* audioTrack = getAudioTrack();
    // Number 0 stands for a track that is not an audio track and yields empty icon names.
    auto icons = getIconNames (audioTrack != nullptr ? audioTrack->getAudioTrackNumber() : 0);

    largeIcon.setImage (getImageAsset (icons.first));
    smallIcon.setImage (getImageAsset (icons.second));
    // With the icons transparent to the mouse, a click on them lands on the header and selects the
    // track.
    largeIcon.setInterceptsMouseClicks (false, false);
    smallIcon.setInterceptsMouseClicks (false, false);
    addChildComponent (largeIcon);
    addChildComponent (smallIcon);

    nameLabel.setText (track->getName(), juce::dontSendNotification);
    nameLabel.setFont (juce::Font (16.0f));
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xffdedede));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xff333333));
    // Editing starts on a double click, not a single one, and losing the focus keeps the typed
    // text.
    nameLabel.setEditable (false, true, false);
    nameLabel.onTextChange = [this] { track->setName (nameLabel.getText()); };
    addAndMakeVisible (nameLabel);

    setButtonImages (collapseButton, "Icons/Triangle_Down.png", "Icons/Triangle_Down.png", "Icons/Triangle_Right.png",
                     "Icons/Triangle_Down.png", "Icons/Triangle_Right.png", "Icons/Triangle_Right.png",
                     "Icons/Triangle_Down.png", "Icons/Triangle_Down.png");
    collapseButton.setEdgeIndent (0);
    // Unlike the other picture buttons, this one flips itself on a click. The handler then sets it
    // again from the track's flag, so button and flag agree whatever the click did.
    collapseButton.setClickingTogglesState (true);
    collapseButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    collapseButton.onClick = [this]
    {
        track->hidden = ! isCollapsed();
        updateCollapseButton();
    };
    addAndMakeVisible (collapseButton);

    setUpImageButton (soloButton, "Track_Solo");
    setUpImageButton (muteButton, "Track_Mute");
    setUpImageButton (armButton, "Track_Rec");
    addAndMakeVisible (soloButton);
    addAndMakeVisible (muteButton);
    addAndMakeVisible (armButton);

    inputButton.setButtonText (TRANS ("Input"));
    effectButton.setButtonText (TRANS ("TRACK_Effect"));
    addAndMakeVisible (inputButton);
    addAndMakeVisible (effectButton);

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (0.0, 1.0, 0.001);
    addAndMakeVisible (volumeSlider);

    channelLabel.setFont (juce::Font (16.0f));
    channelLabel.setJustificationType (juce::Justification::centred);
    channelLabel.setColour (juce::Label::textColourId, juce::Colour (0xff4d4d4d));
    addAndMakeVisible (channelLabel);
    addChildComponent (channelButton);

    if (audioTrack != nullptr)
    {
        soloButton.onClick = [this] { soloClicked(); };
        muteButton.onClick = [this] { muteClicked(); };
        armButton.onClick = [this] { armClicked(); };
        effectButton.onClick = [this] { effectClicked(); };
        inputButton.onClick = [this] { if (auto* a = getAudioTrack()) EditHooks::showInputMenu (*this, *a); };
        channelButton.onClick = [this] { if (auto* a = getAudioTrack()) EditHooks::showChannelModeMenu (*this, *a); };

        // A track without its volume plugin has nothing for the fader to move.
        if (auto* volume = audioTrack->getVolumePlugin())
        {
            volumeSlider.setValue (volume->volume.get(), juce::dontSendNotification);
            volumeSlider.onValueChange = [this]
            {
                if (auto* a = getAudioTrack())
                    if (auto* v = a->getVolumePlugin())
                        v->volume = (float) volumeSlider.getValue();
            };
        }
        else
        {
            volumeSlider.setEnabled (false);
        }

        armButton.setToggleState (isTrackArmed (*audioTrack), juce::dontSendNotification);
    }
    else
    {
        for (auto* c : std::initializer_list<juce::Component*> { &armButton, &muteButton, &soloButton, &effectButton })
            c->setVisible (false);
    }

    // The whole edit's tree reaches this header: its track, the inputs' routing
    // and the track's volume plugin all lie under it.
    editState.addListener (this);

    // resized compares against this value to notice a switch between the two layouts.
    wasCollapsed = isCollapsed();
    updateCollapseButton();
    muteButton.setToggleState (track->isMuted (false), juce::dontSendNotification);
    soloButton.setToggleState (track->isSolo (false), juce::dontSendNotification);
    updateMuteFromAudibility();
    refreshChannelAndInputControls();
}

TrackHeaderComponent::~TrackHeaderComponent()
{
    // JUCE ties a listener to the ValueTree object it was added to, not to the shared data behind
    // it. That is why the header holds its own editState and removes itself from that same object.
    editState.removeListener (this);
    effectDialog.reset();
}

juce::String TrackHeaderComponent::getInputDeviceName (te::Engine& engine)
{
    if (inputDeviceNameOverride != nullptr)
        return inputDeviceNameOverride();

    return engine.getDeviceManager().deviceManager.getAudioDeviceSetup().inputDeviceName;
}

te::AudioTrack* TrackHeaderComponent::getAudioTrack() const
{
    return dynamic_cast<te::AudioTrack*> (track.get());
}

juce::Colour TrackHeaderComponent::getStripColour (int audioTrackIndex)
{
    static constexpr juce::uint32 colours[] = { 0xff90c0f0, 0xff3090f0, 0xff009060, 0xff60c060, 0xfff0c030,
                                                0xfff09000, 0xfff03030, 0xfff090cc, 0xffc060c0 };
    // The index is clamped to the nine colours: index 11 gets the last one, and -1, which indexOf
    // gives for a track it doesn't find, gets the first.
    return juce::Colour (colours[juce::jlimit (0, 8, audioTrackIndex)]);
}

std::pair<juce::String, juce::String> TrackHeaderComponent::getIconNames (int number)
{
    static const char* const names[] = { "Mic1", "Mic2", "Mic3", "Mic4", "USB", "SP", "BT", "Sounds",
                                         "Additional1", "Additional2", "Additional3", "Additional4" };

    // Numbers are 1-based while the table is 0-based. Number 5 picks names[4], "USB", and gives
    // "Icons/TrackIcon_USB.png" and "Icons/TrackIcon_USB_mini.png".
    if (number < 1 || number > 12)
        return {};

    juce::String base ("Icons/TrackIcon_");
    base << names[number - 1];
    return { base + ".png", base + "_mini.png" };
}

void TrackHeaderComponent::updateCollapseButton()
{
    auto collapsed = isCollapsed();
    // No notification is sent, so showing the state never counts as a click and cannot toggle the
    // track again.
    collapseButton.setToggleState (collapsed, juce::dontSendNotification);
    collapseButton.setButtonText (collapsed ? "+" : "-");
    useTextWhenPictureMissing (collapseButton, "Icons/Triangle_Down.png", collapseButton.getButtonText(), juce::Colour (0xff4d4d4d));
}

//==============================================================================
void TrackHeaderComponent::soloClicked()
{
    // Soloing also clears the track's mute, whichever way the solo was switched, so the two are
    // not left on together by this button.
    track->setSolo (! track->isSolo (false));
    track->setMute (false);
}

void TrackHeaderComponent::muteClicked()
{
    // While another track is soloed, this one is silent without being muted itself. A click on
    // Mute then means "let me hear it": with A soloed, clicking Mute on B solos B as well and
    // clears its mute, so A stays soloed. In the other cases the click toggles the mute and drops
    // the track's own solo.
    if (editViewState.edit.areAnyTracksSolo() && ! track->isSolo (false))
    {
        track->setSolo (true);
        track->setMute (false);
    }
    else
    {
        track->setMute (! track->isMuted (false));
        track->setSolo (false);
    }
}

void TrackHeaderComponent::armClicked()
{
    auto* audioTrack = getAudioTrack();

    if (audioTrack == nullptr)
        return;

    auto& ui = editViewState.edit.engine.getUIBehaviour();

    // The checks run in this order so that a recording in progress blocks both arming and
    // disarming, even for a track that has an input.
    if (editViewState.edit.getTransport().isRecording())
    {
        ui.showWarningMessage (TRANS ("This operation cannot be performed during recording."));
    }
    else if (trackHasInput (*audioTrack))
    {
        armTrack (*audioTrack, ! isTrackArmed (*audioTrack));
        // The state is read back from the track instead of assumed, so the button shows what
        // armTrack achieved.
        armButton.setToggleState (isTrackArmed (*audioTrack), juce::dontSendNotification);
    }
    else
    {
        ui.showWarningMessage (TRANS ("Please choose input source first."));
    }
}

void TrackHeaderComponent::effectClicked()
{
    auto* audioTrack = getAudioTrack();

    if (audioTrack == nullptr)
        return;

    // Made on first use rather than with the header: a timeline of many tracks
    // then needs no hidden window per track.
    if (effectDialog == nullptr)
        effectDialog = EditHooks::createEffectDialog (*audioTrack);

    if (effectDialog != nullptr)
    {
        if (auto* top = getTopLevelComponent())
            effectDialog->centreAroundComponent (top, effectDialog->getWidth(), effectDialog->getHeight());

        effectDialog->setVisible (true);
        effectDialog->toFront (true);
    }

    // Writing the index is what closes the other headers' dialogs: each compares it with its own
    // track's index in valueTreePropertyChanged. After a click on track 2 and then on track 4,
    // header 2 sees 4 and hides its dialog, while header 4 finds a match and keeps its own.
    editViewState.showTrackEffectIndex = track->getIndexInEditTrackList();
}

void TrackHeaderComponent::updateMuteFromAudibility()
{
    // Audibility depends on solos across the whole edit, so it is recomputed before it is read.
    // The button thus lights for a track silenced by another track's solo as well as for a muted
    // one.
    track->updateAudibility (editViewState.edit.areAnyTracksSolo());
    muteButton.setToggleState (! track->isAudible(), juce::dontSendNotification);
}

//==============================================================================
void TrackHeaderComponent::mouseDown (const juce::MouseEvent& e)
{
    auto& selection = editViewState.selectionManager;

    // With Ctrl or multi-select mode a click toggles this track and leaves the rest of the
    // selection alone; a plain click replaces the selection.
    if (e.mods.isCtrlDown() || editViewState.multiSelectMode.get())
    {
        if (selection.isSelected (track.get()))
            selection.deselect (track.get());
        else
            selection.addToSelection (track.get());
    }
    else
    {
        selection.selectOnly (track.get());
    }
}

void TrackHeaderComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // Both presses of a double click have already gone through mouseDown. A plain double click
    // therefore selects the track and then ends with it deselected.
    if (editViewState.selectionManager.isSelected (track.get()))
        editViewState.selectionManager.deselect (track.get());
}

void TrackHeaderComponent::paint (juce::Graphics& g)
{
    auto selected = editViewState.selectionManager.isSelected (track.get());
    g.fillAll (juce::Colour (selected ? 0xffaeccdf : 0xffebebeb));

    if (track->isAudioTrack())
    {
        // The index counts audio tracks only, so folder or marker tracks in between don't shift
        // the colours.
        auto index = te::getAudioTracks (editViewState.edit).indexOf (dynamic_cast<te::AudioTrack*> (track.get()));
        g.setColour (getStripColour (index));
        g.fillRect (0, 0, 8, getHeight());
    }

    g.setColour (juce::Colour (0x464d4d4d));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
    g.fillRect (getWidth() - 1, 0, 1, getHeight());
}

void TrackHeaderComponent::resized()
{
    auto collapsed = isCollapsed();
    auto audio = track->isAudioTrack();

    largeIcon.setVisible (! collapsed);
    smallIcon.setVisible (collapsed);
    largeIcon.setTransformToFit ({ 80.0f, 6.0f, 40.0f, 40.0f }, juce::RectanglePlacement::centred);
    smallIcon.setTransformToFit ({ 30.0f, 0.0f, 28.0f, 28.0f }, juce::RectanglePlacement::centred);

    if (collapsed)
        nameLabel.setBounds (58, 6, 84, 19);
    else
        nameLabel.setBounds (18, 46, 80, 17);

    // A JUCE label starts out centredLeft, so the second condition makes the first layout of an
    // expanded header centre its name although wasCollapsed already matches.
    if (collapsed != wasCollapsed || nameLabel.getJustificationType() == juce::Justification::centredLeft)
    {
        wasCollapsed = collapsed;
        nameLabel.setJustificationType (collapsed ? juce::Justification::centredLeft : juce::Justification::centred);
        nameLabel.repaint();
    }

    soloButton.setBounds (112, 12, 38, 21);
    muteButton.setBounds (152, 12, 38, 21);
    armButton.setBounds (192, 12, 38, 21);
    volumeSlider.setBounds (233, 12, 118, 21);
    effectButton.setBounds (112, 38, 120, 23);
    channelLabel.setBounds (238, 38, 50, 23);
    // Label and button share one rectangle; refreshChannelAndInputControls shows one of the two at
    // a time.
    channelButton.setBounds (238, 38, 50, 23);
    inputButton.setBounds (295, 38, 50, 23);
    collapseButton.setBounds (350, 10, 12, 12);

    for (auto* c : std::initializer_list<juce::Component*> { &soloButton, &muteButton, &armButton, &effectButton })
        c->setVisible (audio && ! collapsed);

    volumeSlider.setVisible (! collapsed);

    // The refresh decides the Input button's visibility when expanded, since that also depends on
    // the devices.
    if (collapsed)
        inputButton.setVisible (false);
    else
        refreshChannelAndInputControls();
}

//==============================================================================
void TrackHeaderComponent::refreshChannelAndInputControls()
{
    auto* audioTrack = getAudioTrack();

    if (audioTrack == nullptr)
    {
        channelLabel.setVisible (false);
        channelButton.setVisible (false);
        inputButton.setVisible (false);
        return;
    }

    auto text = EditOperations::isTrackStereo (*audioTrack) ? TRANS ("Stereo") : TRANS ("Mono");
    channelLabel.setText (text, juce::dontSendNotification);
    channelButton.setButtonText (text);

    // The mode can be changed only on an additional track that holds no clips yet; otherwise the
    // plain label shows it. Adding or removing a clip changes the track's children, which posts a
    // new refresh.
    auto showChannelButton = EditOperations::isTrackAdditional (*audioTrack) && audioTrack->getClips().isEmpty();
    channelButton.setVisible (showChannelButton);
    channelLabel.setVisible (! showChannelButton);

    auto deviceName = getInputDeviceName (editViewState.edit.engine);
    auto* input = getInputInstanceForTrack (*audioTrack);
    auto routedName = input != nullptr ? input->owner.getName() : juce::String();

    // The collapsed test is repeated here because a posted refresh may run while the header is
    // collapsed and would otherwise bring the button back. A track without a routed input has an
    // empty routedName, which passes its test, so an input can still be chosen.
    inputButton.setVisible (! isCollapsed() && ! deviceName.contains ("Kettora") && ! routedName.contains ("Kettora"));
}

void TrackHeaderComponent::postRefresh()
{
    // The header may be deleted before the queued call runs; the weak reference then reads as null
    // and the call does nothing.
    juce::WeakReference<TrackHeaderComponent> weakThis (this);
    juce::MessageManager::callAsync ([weakThis]
    {
        if (weakThis != nullptr)
            weakThis->refreshChannelAndInputControls();
    });
}

void TrackHeaderComponent::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    auto* audioTrack = getAudioTrack();

    if (isTrackTree (v))
    {
        if (v == track->state && property == te::IDs::mute)
        {
            muteButton.setToggleState (track->isMuted (false), juce::dontSendNotification);
        }
        else if (property == te::IDs::solo)
        {
            // A solo on any track gets this far, because it can silence this one. Only the track's
            // own solo moves the Solo button, but the Mute button is worked out again in either
            // case.
            if (v == track->state)
                soloButton.setToggleState (track->isSolo (false), juce::dontSendNotification);

            updateMuteFromAudibility();
        }
        else if (v == track->state && property == te::IDs::armed && audioTrack != nullptr)
        {
            armButton.setToggleState (isTrackArmed (*audioTrack), juce::dontSendNotification);
        }
        else if (v == track->state && property == te::IDs::hidden)
        {
            updateCollapseButton();
        }
        else if (v == track->state && property == te::IDs::name)
        {
            nameLabel.setText (track->getName(), juce::dontSendNotification);
        }
    }
    else if (v.hasType (te::IDs::INPUTDEVICES) || v.hasType (te::IDs::INPUTDEVICE) || v.hasType (te::IDs::INPUTDEVICEDESTINATION))
    {
        if (audioTrack != nullptr)
            armButton.setToggleState (isTrackArmed (*audioTrack), juce::dontSendNotification);
    }
    else if (property == ViewStateIDs::showTrackEffectIndex)
    {
        // A missing property reads as -1, which matches no track in the list, so the dialog is
        // hidden then too.
        if ((int) v.getProperty (property, -1) != track->getIndexInEditTrackList() && effectDialog != nullptr)
            effectDialog->setVisible (false);
    }
    else if (property == te::IDs::volume && v.hasType (te::IDs::PLUGIN) && audioTrack != nullptr)
    {
        // Volume changes of all plugins in the edit arrive here, so the tree is compared with this
        // track's own plugin. The notification lets onValueChange write to the plugin again, but a
        // drag does not loop: 0.123 comes back as a float, snaps to the slider's 0.001 step,
        // equals the current value and sends nothing.
        if (auto* volume = audioTrack->getVolumePlugin())
            if (v == volume->state)
                volumeSlider.setValue (volume->volume.get(), juce::sendNotificationAsync);
    }

    // Reached for every property change, also those no branch above handles, since channel mode
    // and input routing may depend on them.
    postRefresh();
}

} // namespace Brevane
