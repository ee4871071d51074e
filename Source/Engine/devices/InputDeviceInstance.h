#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "Engine/core/EditItemID.h"
#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

class AudioTrack;
class Edit;
class EditPlaybackContext;
class InputDevice;
class Track;
class WaveInputRecorder;

/** An input device as one edit sees it: where the device records to (its
    destinations) and the take it is recording.

    The routing lives in the edit, as an INPUTDEVICE element (named after the
    device) under EDIT/INPUTDEVICES holding one INPUTDEVICEDESTINATION per target
    track; arming a track is a change of its destination's "armed" property. So
    the routing is saved with the edit and comes back by device name whenever an
    instance of that device is made again. Routing changes are not undoable.

    Message thread only. */
class InputDeviceInstance
{
public:
    InputDeviceInstance (InputDevice&, EditPlaybackContext&);
    ~InputDeviceInstance();

    InputDevice& owner;
    EditPlaybackContext& context;
    Edit& edit;

    /** This device's INPUTDEVICE element. Until the device gets its first
        destination it is not in the edit yet. */
    juce::ValueTree state;

    //==============================================================================
    /** One target of the input, read from its INPUTDEVICEDESTINATION element. */
    struct Destination
    {
        juce::ValueTree state;
        EditItemID targetTrack;     // the track's item id
        int targetIndex = 0;        // which of the track's inputs this is; only 0 is used
        bool recordEnabled = false; // armed
    };

    /** The destinations, in element order, read afresh on every access. */
    class DestinationList
    {
    public:
        explicit DestinationList (const InputDeviceInstance& i) : instance (i) {}

        int size() const;
        Destination operator[] (int index) const;

        struct Iterator
        {
            const DestinationList& list;
            int index;

            Destination operator*() const                   { return list[index]; }
            Iterator& operator++()                          { ++index; return *this; }
            bool operator!= (const Iterator& other) const   { return index != other.index; }
        };

        Iterator begin() const                              { return { *this, 0 }; }
        Iterator end() const                                { return { *this, size() }; }

    private:
        const InputDeviceInstance& instance;
    };

    const DestinationList destinations { *this };

    //==============================================================================
    /** The audio tracks of the edit the destinations name, in destination order. */
    juce::Array<AudioTrack*> getTargetTracks() const;

    /** Routes the input to the track alone: every earlier destination is replaced
        by one naming the track, with that index, not armed. moveToTrack is kept for
        callers written against other engines; routing always moves. Refused while
        the edit records ("Can't change tracks whilst recording is active"). */
    juce::Result setTargetTrack (AudioTrack&, int index, bool moveToTrack);

    /** Removes the destinations naming the track; refused while the edit records. */
    juce::Result removeTargetTrack (AudioTrack&);

    /** Removes every destination; refused while the edit records. */
    juce::Result clearFromTracks();

    /** Armed: any destination naming the track has recording enabled. */
    bool isRecordingEnabled (const Track&) const;

    /** Arms or disarms every destination naming the track. A take already running
        isn't affected. */
    void setRecordingEnabled (const Track&, bool);

    //==============================================================================
    /** The track a take from this input would go to: the first armed destination
        with index 0 naming an audio track, or nullptr. */
    AudioTrack* getTrackToRecordInto() const;

    /** True while a take of this input is running (from record() to stop()), also
        before the punch-in is reached. */
    bool isRecording() const;
    bool isRecordingActive() const                      { return isRecording(); }

    /** Where the running take starts in the edit, or -1 when not recording. */
    double getPunchInTime() const;

    /** The running take's file, or an empty File when not recording. */
    juce::File getRecordingFile() const;

    /** The running take, or nullptr. */
    WaveInputRecorder* getRecorder() const noexcept     { return recorder.get(); }

    static constexpr const char* recordingRefusedMessage = "Can't change tracks whilst recording is active";

private:
    friend class EditPlaybackContext;

    std::unique_ptr<WaveInputRecorder> recorder;   // handed to the audio thread by the context

    juce::ValueTree getOrCreateState();
    bool refuseWhileRecording() const;
    void routingChanged();

    JUCE_DECLARE_NON_COPYABLE (InputDeviceInstance)
};

} // namespace tracktion_engine
