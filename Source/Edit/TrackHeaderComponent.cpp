/*
 * Shows one track's name, colour strip and collapse button, and turns clicks into changes of the
 * edit's track selection. The track's state is the source of truth: user actions write to the
 * track, and the value tree listener brings the changes back to the label and button. Those
 * updates are made without notification, so they do not trigger another write. The listener is
 * added at the end of construction and removed in the destructor.
 */
#include "TrackHeaderComponent.h"

#include "App/AssetManager.h"
#include "App/ButtonImages.h"
#include "TextPicture.h"
#include "Engine/model/tracks/AudioTrack.h"

namespace Brevane
{

namespace te = tracktion_engine;

TrackHeaderComponent::TrackHeaderComponent (EditViewState& evs, te::Track::Ptr t, int)
    : TrackComponentBase (evs, std::move (t))
{
    nameLabel.setText (track->getName(), juce::dontSendNotification);
    nameLabel.setFont (juce::Font (16.0f));
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xffdedede));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xff333333));
    nameLabel.setEditable (false, true, false);
    // Clicks pass through the label to the header, so clicking the name selects the track.
    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.onTextChange = [this] { track->setName (nameLabel.getText()); };
    addAndMakeVisible (nameLabel);

    setButtonImages (collapseButton, "Icons/Triangle_Down.png", "Icons/Triangle_Down.png", "Icons/Triangle_Right.png",
                     "Icons/Triangle_Down.png", "Icons/Triangle_Right.png", "Icons/Triangle_Right.png",
                     "Icons/Triangle_Down.png", "Icons/Triangle_Down.png");
    collapseButton.setEdgeIndent (0);
    collapseButton.setClickingTogglesState (true);
    collapseButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));

    collapseButton.onClick = [this]
    {
        // The new value comes from the track, not from the button, which has already toggled
        // itself by now. updateCollapseButton() then sets the button to match the track.
        track->hidden = ! isCollapsed();
        updateCollapseButton();
    };
    addAndMakeVisible (collapseButton);

    updateCollapseButton();
    track->state.addListener (this);
}

TrackHeaderComponent::~TrackHeaderComponent()
{
    track->state.removeListener (this);
}

// Indices are clamped to the table: the tenth track and later ones reuse the last colour, and -1
// for a track that was not found gives the first.
juce::Colour TrackHeaderComponent::getStripColour (int audioTrackIndex)
{
    static constexpr juce::uint32 colours[] = { 0xff90c0f0, 0xff3090f0, 0xff009060, 0xff60c060, 0xfff0c030,
                                                0xfff09000, 0xfff03030, 0xfff090cc, 0xffc060c0 };
    return juce::Colour (colours[juce::jlimit (0, 8, audioTrackIndex)]);
}

void TrackHeaderComponent::updateCollapseButton()
{
    auto collapsed = isCollapsed();
    collapseButton.setToggleState (collapsed, juce::dontSendNotification);
    collapseButton.setButtonText (collapsed ? "+" : "-");
    useTextWhenPictureMissing (collapseButton, "Icons/Triangle_Down.png", collapseButton.getButtonText(), juce::Colour (0xff4d4d4d));
}

void TrackHeaderComponent::mouseDown (const juce::MouseEvent& e)
{
    auto& selection = editViewState.selectionManager;

    // With Ctrl or multi-select mode a click toggles this track and leaves the others as they are;
    // a plain click drops them.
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

// The second press has already reached mouseDown() when this runs. A plain double-click therefore
// selects the track and then deselects it, ending with it unselected.
void TrackHeaderComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (editViewState.selectionManager.isSelected (track.get()))
        editViewState.selectionManager.deselect (track.get());
}

void TrackHeaderComponent::paint (juce::Graphics& g)
{
    auto selected = editViewState.selectionManager.isSelected (track.get());
    g.fillAll (juce::Colour (selected ? 0xffaeccdf : 0xffebebeb));

    if (track->isAudioTrack())
    {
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
    // Collapsed, the name sits to the right on the top line; expanded, it sits lower and centred.
    // updateCollapseButton() does no layout, so the name moves when this next runs.
    auto collapsed = isCollapsed();

    if (collapsed)
        nameLabel.setBounds (58, 6, 84, 19);
    else
        nameLabel.setBounds (18, 46, 80, 17);

    auto justification = collapsed ? juce::Justification::centredLeft : juce::Justification::centred;

    if (nameLabel.getJustificationType() != justification)
    {
        nameLabel.setJustificationType (justification);
        nameLabel.repaint();
    }

    collapseButton.setBounds (350, 10, 12, 12);
}

void TrackHeaderComponent::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    // A value tree listener also hears changes in child trees, such as a clip's name, which must
    // not alter the header.
    if (v != track->state)
        return;

    if (property == te::IDs::hidden)
        updateCollapseButton();
    else if (property == te::IDs::name)
        nameLabel.setText (track->getName(), juce::dontSendNotification);
}

} // namespace Brevane
