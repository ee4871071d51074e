#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "Engine/tracktion_engine.h"

namespace Brevane
{

class TrackHeaderComponent;

/** The track header's Input menu (route one of the edit's audio inputs to the
    track, unassign it, switch monitoring) and its Mono/Stereo menu (re-pair
    and re-route the track's input to match). The menus open asynchronously;
    their results go to the handlers below, which tests call directly. */
namespace TrackInputMenus
{
    enum ItemIDs
    {
        inputMonitoringItem = 1000,
        monoItem = 1000,
        stereoItem = 1001
    };

    /** Where the handlers' bubbles go: beside the button unless a test catches them. */
    extern std::function<void (juce::Component& target, const juce::String& text)> bubbleOverride;

    /** The edit's audio inputs of the sound card, in the order of the edit's input list. */
    juce::Array<tracktion_engine::InputDeviceInstance*> getPhysicalInputs (tracktion_engine::Edit&);

    /** Monitoring (when an input feeds the track), then the inputs numbered from 1
        when showWaveDevices is on; ticked entries are the track's. */
    juce::PopupMenu buildInputMenu (tracktion_engine::AudioTrack&, bool showWaveDevices, const juce::String& inputDeviceName);

    void showInputMenu (TrackHeaderComponent&, tracktion_engine::AudioTrack&);

    /** While recording every result, a dismissal included, only brings the
        recording bubble to the Input button. */
    void handleInputMenuResult (TrackHeaderComponent&, tracktion_engine::AudioTrack&, int result);

    juce::PopupMenu buildChannelModeMenu (tracktion_engine::AudioTrack&);

    void showChannelModeMenu (TrackHeaderComponent&, tracktion_engine::AudioTrack&);

    /** Sets the track's mode and, a message later, re-pairs and re-routes its input.
        Refused with the recording bubble while recording, since the engine would
        keep the old routing and leave the track's mode and its input apart. */
    void handleChannelModeResult (TrackHeaderComponent&, tracktion_engine::AudioTrack&, int result);

    /** The first audio input feeding the track is cleared, its device switched to
        the mode and the input at its place in the rebuilt list routed to the track
        with the given monitoring. Without such an input nothing happens. */
    void rerouteInputForChannelMode (tracktion_engine::AudioTrack&, bool stereo, bool monitoring);
}

} // namespace Brevane
