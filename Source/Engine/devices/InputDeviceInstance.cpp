/*
 * Keeps one device's routing within one edit in a ValueTree and reads it back from there. Queries
 * walk the INPUTDEVICEDESTINATION children of state on the spot, so a change to the tree shows up
 * in the next call. The methods that change the targets share one pattern: refuse while the edit's
 * transport records, alter the children, then tell the playback context if anything changed. The
 * element is looked up by device name and joins the edit only when a target is set. The take is
 * held by a recorder that the context manages; the methods at the end only report on it.
 */
#include "InputDeviceInstance.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/core/Engine.h"
#include "Engine/core/IDs.h"
#include "InputDevice.h"
#include "Engine/playback/TransportControl.h"
#include "Engine/core/UIBehaviour.h"
#include "WaveInputRecorder.h"

namespace tracktion_engine
{

// The result refers to the element in the edit, not to a copy, so writes through it change the
// edit. If a name occurs twice, the first element wins.
static juce::ValueTree findInputDeviceState (const Edit& edit, const juce::String& deviceName)
{
    for (auto child : edit.state.getChildWithName (IDs::INPUTDEVICES))
        if (child.hasType (IDs::INPUTDEVICE) && child[IDs::name].toString() == deviceName)
            return child;

    return {};
}

//==============================================================================
int InputDeviceInstance::DestinationList::size() const
{
    int num = 0;

    for (auto child : instance.state)
        if (child.hasType (IDs::INPUTDEVICEDESTINATION))
            ++num;

    return num;
}

InputDeviceInstance::Destination InputDeviceInstance::DestinationList::operator[] (int index) const
{
    for (auto child : instance.state)
    {
        // The && leaves index alone at children of other types. With children A (destination), X
        // (other type), B (destination) and index 1: A lowers it to 0, X doesn't touch it, and B
        // matches.
        if (child.hasType (IDs::INPUTDEVICEDESTINATION) && index-- == 0)
        {
            Destination d;
            d.state = child;
            d.targetTrack = EditItemID::fromProperty (child, IDs::targetTrack);
            d.targetIndex = child[IDs::targetIndex];
            d.recordEnabled = child[IDs::armed];
            return d;
        }
    }

    // Out of range gives a Destination with an invalid state.
    return {};
}

//==============================================================================
InputDeviceInstance::InputDeviceInstance (InputDevice& d, EditPlaybackContext& c)
    : owner (d), context (c), edit (c.edit)
{
    state = findInputDeviceState (edit, owner.getName());

    if (! state.isValid())
    {
        state = juce::ValueTree (IDs::INPUTDEVICE);
        state.setProperty (IDs::name, owner.getName(), nullptr);
    }
}

InputDeviceInstance::~InputDeviceInstance()
{
    jassert (recorder == nullptr);   // the context finishes takes before it deletes instances
}

// May point state at a different element, so callers have to use the returned tree and not one
// they fetched earlier.
juce::ValueTree InputDeviceInstance::getOrCreateState()
{
    if (! state.getParent().isValid())
    {
        auto inputDevices = edit.state.getChildWithName (IDs::INPUTDEVICES);

        if (! inputDevices.isValid())
        {
            inputDevices = juce::ValueTree (IDs::INPUTDEVICES);
            edit.state.appendChild (inputDevices, nullptr);
        }

        // Another instance of a device with the same name may have added one meanwhile.
        auto existing = findInputDeviceState (edit, owner.getName());

        // A second element of the same name would never be found by the lookup, which stops at the
        // first, so routing stored in it would be lost on the next load.
        if (existing.isValid())
            state = existing;
        else
            inputDevices.appendChild (state, nullptr);
    }

    return state;
}

// Asks the edit's transport, not this instance's recorder, so recording elsewhere in the edit also
// blocks the change.
bool InputDeviceInstance::refuseWhileRecording() const
{
    if (! edit.getTransport().isRecording())
        return false;

    edit.engine.getUIBehaviour().showWarningMessage (TRANS(recordingRefusedMessage));
    return true;
}

void InputDeviceInstance::routingChanged()
{
    context.inputRoutingChanged();
}

//==============================================================================
juce::Array<AudioTrack*> InputDeviceInstance::getTargetTracks() const
{
    juce::Array<AudioTrack*> tracks;

    // Ids that no longer lead to an audio track are skipped, and a track named by two destinations
    // is listed once.
    for (auto d : destinations)
        if (auto* t = dynamic_cast<AudioTrack*> (edit.findTrackForID (d.targetTrack)))
            tracks.addIfNotAlreadyThere (t);

    return tracks;
}

juce::Result InputDeviceInstance::setTargetTrack (AudioTrack& track, int index, bool /*moveToTrack*/)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refuseWhileRecording())
        return juce::Result::fail (TRANS(recordingRefusedMessage));

    auto v = getOrCreateState();

    // Runs backwards so that a removal doesn't shift the children still to be visited.
    for (int i = v.getNumChildren(); --i >= 0;)
        if (v.getChild (i).hasType (IDs::INPUTDEVICEDESTINATION))
            v.removeChild (i, nullptr);

    juce::ValueTree destination (IDs::INPUTDEVICEDESTINATION);
    destination.setProperty (IDs::targetTrack, track.itemID.toVar(), nullptr);
    destination.setProperty (IDs::targetIndex, index, nullptr);
    destination.setProperty (IDs::armed, false, nullptr);
    v.appendChild (destination, nullptr);

    routingChanged();
    return juce::Result::ok();
}

juce::Result InputDeviceInstance::removeTargetTrack (AudioTrack& track)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refuseWhileRecording())
        return juce::Result::fail (TRANS(recordingRefusedMessage));

    bool removed = false;

    // Works on state even if it isn't in the edit yet; it then simply has no destinations to
    // remove.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);

        if (child.hasType (IDs::INPUTDEVICEDESTINATION) && EditItemID::fromProperty (child, IDs::targetTrack) == track.itemID)
        {
            state.removeChild (i, nullptr);
            removed = true;
        }
    }

    // The context is only disturbed when the routing really changed; finding nothing to remove
    // still counts as success.
    if (removed)
        routingChanged();

    return juce::Result::ok();
}

// The INPUTDEVICE element itself stays where it is, ready for the next target.
juce::Result InputDeviceInstance::clearFromTracks()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (refuseWhileRecording())
        return juce::Result::fail (TRANS(recordingRefusedMessage));

    bool removed = false;

    for (int i = state.getNumChildren(); --i >= 0;)
    {
        if (state.getChild (i).hasType (IDs::INPUTDEVICEDESTINATION))
        {
            state.removeChild (i, nullptr);
            removed = true;
        }
    }

    if (removed)
        routingChanged();

    return juce::Result::ok();
}

bool InputDeviceInstance::isRecordingEnabled (const Track& track) const
{
    for (auto d : destinations)
        if (d.targetTrack == track.itemID && d.recordEnabled)
            return true;

    return false;
}

// Each d is a temporary, but its state refers to the live element, so the property is set in the
// edit.
void InputDeviceInstance::setRecordingEnabled (const Track& track, bool shouldBeArmed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto d : destinations)
        if (d.targetTrack == track.itemID)
            d.state.setProperty (IDs::armed, shouldBeArmed, nullptr);
}

AudioTrack* InputDeviceInstance::getTrackToRecordInto() const
{
    // An armed destination whose track can't be found is passed over and the search goes on.
    for (auto d : destinations)
        if (d.targetIndex == 0 && d.recordEnabled)
            if (auto* t = dynamic_cast<AudioTrack*> (edit.findTrackForID (d.targetTrack)))
                return t;

    return nullptr;
}

bool InputDeviceInstance::isRecording() const
{
    return recorder != nullptr;
}

double InputDeviceInstance::getPunchInTime() const
{
    return recorder != nullptr ? recorder->getStartTime() : -1.0;
}

juce::File InputDeviceInstance::getRecordingFile() const
{
    return recorder != nullptr ? recorder->file : juce::File();
}

} // namespace tracktion_engine
