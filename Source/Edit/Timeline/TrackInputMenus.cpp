/*
 * Builds the two pop-up menus of a track header and carries out the chosen entry by changing which
 * sound card input feeds the track. Each show function opens its menu asynchronously and hands the
 * result number to its handler, which changes nothing while the transport is recording. Input
 * entries are numbered by their position in getPhysicalInputs(), so builder and handler must both
 * use that list. Switching a device between mono and stereo can rebuild the list, so input
 * pointers taken earlier must not be used after switchChannelMode().
 */
#include "TrackInputMenus.h"

#include "App/ApplicationHelpers.h"
#include "App/EngineHelpers.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Project/EditOperations.h"
#include "TrackHeaderComponent.h"

namespace Brevane
{

namespace te = tracktion_engine;

std::function<void (juce::Component&, const juce::String&)> TrackInputMenus::bubbleOverride;

namespace
{
    // Inputs exist only within a playback context. Without one the list is empty, so callers'
    // loops do nothing and no input is listed.
    juce::Array<te::InputDeviceInstance*> getAllInputs (te::Edit& edit)
    {
        if (auto* context = edit.getTransport().getCurrentPlaybackContext())
            return context->getAllInputs();

        return {};
    }

    // Only the first target counts: an input that feeds this track second is not treated as the
    // track's. With no targets getFirst() gives null, which never equals the track's address.
    bool targetsFirst (const te::InputDeviceInstance& input, const te::AudioTrack& track)
    {
        return input.getTargetTracks().getFirst() == &track;
    }

    void showBubble (juce::Component& target, const juce::String& text)
    {
        if (TrackInputMenus::bubbleOverride != nullptr)
            TrackInputMenus::bubbleOverride (target, text);
        else
            showBubbleMessage (target, text);
    }

    void showRecordingBubble (juce::Component& target)
    {
        showBubble (target, TRANS ("This operation cannot be performed during recording."));
    }

    /** Switches the pairing of the input's device and returns the input that now
        carries the same first channel. The switch rebuilds the list and may delete
        the input, so it is found again by its channel rather than its place: the
        place moves whenever a pair sits before it. */
    te::InputDeviceInstance* switchChannelMode (te::Edit& edit, te::InputDeviceInstance& input, bool stereo)
    {
        auto* wave = dynamic_cast<te::WaveInputDevice*> (&input.owner);

        if (wave == nullptr || wave->isStereoPair() == stereo)
            return &input;

        // The channel is read before the switch because the device may be gone afterwards. The
        // search uses contains() since a mono channel can become the second of a pair: channel 3
        // is still found in a pair of 2 and 3.
        auto channel = wave->getDeviceChannels().getFirst();
        wave->setStereoPair (stereo);

        for (auto* again : TrackInputMenus::getPhysicalInputs (edit))
            if (auto* w = dynamic_cast<te::WaveInputDevice*> (&again->owner))
                if (w->getDeviceChannels().contains (channel))
                    return again;

        // Null means that no rebuilt input carries the channel; callers then leave the track
        // without an input.
        return nullptr;
    }
}

juce::Array<te::InputDeviceInstance*> TrackInputMenus::getPhysicalInputs (te::Edit& edit)
{
    juce::Array<te::InputDeviceInstance*> inputs;

    // The type test drops MIDI inputs and inputs taken from other tracks.
    for (auto* input : getAllInputs (edit))
        if (input->owner.getDeviceType() == te::InputDevice::waveDevice)
            inputs.add (input);

    return inputs;
}

//==============================================================================
juce::PopupMenu TrackInputMenus::buildInputMenu (te::AudioTrack& track, bool showWaveDevices, const juce::String& inputDeviceName)
{
    juce::PopupMenu menu;

    if (trackHasInput (track))
    {
        menu.addItem (inputMonitoringItem, TRANS ("Input Monitoring"), true, isInputMonitoringEnabled (track));
        menu.addSeparator();
    }

    if (showWaveDevices)
    {
        // Numbering starts at 1 because a dismissed menu reports 0. The handler turns a number
        // back into an index by subtracting one, so no input may be skipped here without skipping
        // it there.
        int number = 1;

        for (auto* input : getPhysicalInputs (track.edit))
            menu.addItem (number++, input->owner.getName() + "  (" + inputDeviceName + ")", true, targetsFirst (*input, track));
    }

    return menu;
}

void TrackInputMenus::showInputMenu (TrackHeaderComponent& header, te::AudioTrack& track)
{
    auto menu = buildInputMenu (track, header.editViewState.showWaveDevices.get(),
                                TrackHeaderComponent::getInputDeviceName (track.edit.engine));

    bool hasItems = false;

    // Counts real entries only. The menu is empty when no input feeds the track and no devices are
    // listed, and a warning then replaces it.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        hasItems = hasItems || ! it.getItem().isSeparator;

    if (! hasItems)
    {
        track.edit.engine.getUIBehaviour().showWarningMessage (TRANS ("No audio input device selected"));
        return;
    }

    // The menu outlives this call, so the header is held weakly and checked later, while the
    // counted pointer keeps the track object alive until the answer comes.
    juce::Component::SafePointer<TrackHeaderComponent> safeHeader (&header);
    te::Track::Ptr keep (&track);

    menu.showMenuAsync (juce::PopupMenu::Options(), [safeHeader, keep] (int result)
    {
        if (safeHeader != nullptr)
            if (auto* audioTrack = dynamic_cast<te::AudioTrack*> (keep.get()))
                handleInputMenuResult (*safeHeader, *audioTrack, result);
    });
}

void TrackInputMenus::handleInputMenuResult (TrackHeaderComponent& header, te::AudioTrack& track, int result)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& edit = track.edit;

    if (edit.getTransport().isRecording())
    {
        showRecordingBubble (header.getInputButton());
        return;
    }

    if (result == inputMonitoringItem)
    {
        enableInputMonitoring (track, ! isInputMonitoringEnabled (track));
        return;
    }

    // Drops the 0 of a dismissed menu and any number outside the range of input entries.
    if (result < 1 || result > 99)
        return;

    auto inputs = getPhysicalInputs (edit);

    for (int i = 0; i < inputs.size(); ++i)
    {
        auto* input = inputs[i];

        // Choosing the ticked input unassigns it.
        if (targetsFirst (*input, track))
        {
            // Disarming comes before the input is detached, so the track is not left armed with
            // nothing feeding it.
            if (isTrackArmed (track))
                armTrack (track, false);

            input->removeTargetTrack (track);
            // The loop goes on to look for the chosen input. With input 2 ticked, result 3
            // detaches 2 here and then assigns 3, while result 2 only detaches, as no later index
            // matches.
            continue;
        }

        if (i + 1 != result)
            continue;

        // Needed when the chosen input precedes the ticked one: with 2 ticked and result 1, the
        // loop ends before reaching 2. Going through all inputs also releases a MIDI input that
        // feeds the track.
        for (auto* other : getAllInputs (edit))
            if (targetsFirst (*other, track))
                other->clearFromTracks();

        if (auto* chosen = switchChannelMode (edit, *input, EditOperations::isTrackStereo (track)))
            chosen->setTargetTrack (track, 0, false);

        // Leaving the loop is essential, as the array may now hold pointers to deleted inputs.
        break;
    }
}

//==============================================================================
juce::PopupMenu TrackInputMenus::buildChannelModeMenu (te::AudioTrack& track)
{
    auto stereo = EditOperations::isTrackStereo (track);

    juce::PopupMenu menu;
    // The mono entry shares the number 1000 with input monitoring. This is harmless because each
    // menu has its own handler.
    menu.addItem (monoItem, "Mono", true, ! stereo);
    menu.addItem (stereoItem, "Stereo", true, stereo);
    return menu;
}

void TrackInputMenus::showChannelModeMenu (TrackHeaderComponent& header, te::AudioTrack& track)
{
    juce::Component::SafePointer<TrackHeaderComponent> safeHeader (&header);
    te::Track::Ptr keep (&track);

    buildChannelModeMenu (track).showMenuAsync (juce::PopupMenu::Options(), [safeHeader, keep] (int result)
    {
        if (safeHeader != nullptr)
            if (auto* audioTrack = dynamic_cast<te::AudioTrack*> (keep.get()))
                handleChannelModeResult (*safeHeader, *audioTrack, result);
    });
}

void TrackInputMenus::handleChannelModeResult (TrackHeaderComponent& header, te::AudioTrack& track, int result)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (result != monoItem && result != stereoItem)
        return;

    if (track.edit.getTransport().isRecording())
    {
        showRecordingBubble (header.getChannelButton());
        return;
    }

    auto stereo = result == stereoItem;
    EditOperations::setTrackStereo (track, stereo);
    // Monitoring is read now because the later re-route detaches the input, after which the old
    // setting could not be asked for.
    auto monitoring = isInputMonitoringEnabled (track);

    juce::Component::SafePointer<TrackHeaderComponent> safeHeader (&header);
    te::Track::Ptr keep (&track);

    juce::MessageManager::callAsync ([safeHeader, keep, stereo, monitoring]
    {
        // The header goes with its track or its edit; without it there is nothing to route.
        if (safeHeader != nullptr)
            if (auto* audioTrack = dynamic_cast<te::AudioTrack*> (keep.get()))
                rerouteInputForChannelMode (*audioTrack, stereo, monitoring);
    });
}

void TrackInputMenus::rerouteInputForChannelMode (te::AudioTrack& track, bool stereo, bool monitoring)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& edit = track.edit;

    for (auto* input : getPhysicalInputs (edit))
    {
        if (! targetsFirst (*input, track))
            continue;

        // Clearing comes before the switch, which may delete this input.
        input->clearFromTracks();

        if (auto* again = switchChannelMode (edit, *input, stereo))
        {
            again->setTargetTrack (track, 0, false);
            enableInputMonitoring (track, monitoring);
        }

        // Only the first matching input is re-routed, and the loop must not continue over a list
        // that the switch may have made stale.
        return;
    }
}

} // namespace Brevane
