#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <vector>
#include "EditGraph.h"
#include "Engine/core/EditItemID.h"
#include "Engine/devices/InputDeviceInstance.h"
#include "LevelMeasurer.h"
#include "PlayHead.h"
#include "Engine/model/tracks/Track.h"

namespace tracktion_engine
{

class DeviceManager;
class Edit;
class InputDevice;
class TransportControl;
class WaveInputDevice;
class WaveInputRecorder;

/** Everything that plays one edit through the audio device: a player on the
    edit's current graph, an instance of every input device routed into the
    edit, the master level measurer and the play head. The transport makes one
    on demand; it lives until the transport frees it.

    The context is an audio callback of the engine's device manager. On the
    audio thread it plays the graph (while the transport plays, or while stopped
    when the edit's play-in-stop is on, for monitoring and meters), mixes the
    monitored inputs into their tracks, hands the inputs to the takes being
    recorded and moves the play position. The graph, the monitoring routes and
    the takes reach the audio thread as objects swapped through atomic pointers;
    the old ones are deleted once the block that might use them has finished.

    While a render of the edit is queued or running the context is suspended:
    it holds no player (the render uses the same plugins), outputs silence and
    leaves the master meter idle. */
class EditPlaybackContext  : private juce::AudioIODeviceCallback,
                             private EditGraph::Player::TrackInputs,
                             private juce::ValueTree::Listener,
                             private juce::AsyncUpdater
{
public:
    explicit EditPlaybackContext (TransportControl&);
    ~EditPlaybackContext() override;

    Edit& edit;
    TransportControl& transport;

    //==============================================================================
    /** An instance of every wave input of the device manager, in its order. */
    juce::OwnedArray<InputDeviceInstance> waveInputs;

    /** MIDI inputs aren't offered: always empty. */
    juce::OwnedArray<InputDeviceInstance> midiInputs;

    /** The wave inputs, then the MIDI inputs. */
    juce::Array<InputDeviceInstance*> getAllInputs() const;

    /** This context's instance of a device, or nullptr. */
    InputDeviceInstance* getInputFor (const InputDevice&) const;

    /** The mix after the master chain, as it goes to the device. */
    LevelMeasurer masterLevels;

    PlayHead playhead;

    //==============================================================================
    /** Builds the graph again now and picks up changed input routing and monitoring. */
    void restartPlayback();

    /** The device manager's wave input list changed: instances of inputs that went
        away are dropped, new inputs get instances (with their routing from the edit). */
    void rebuildInputs();

    /** An instance's destinations changed. */
    void inputRoutingChanged();

    /** While suspended the context has no player and stays silent. */
    void setSuspended (bool);
    bool isSuspended() const noexcept                   { return suspended.load(); }

    /** The rate and the largest block the player is prepared for. */
    double getSampleRate() const noexcept               { return sampleRate; }
    int getBlockSize() const noexcept                   { return blockSize; }

    /** True while a player is ready for the audio thread. */
    bool hasPlayer() const noexcept                     { return player != nullptr; }

    //==============================================================================
    /** Makes a take for every input armed for one of the edit's audio tracks (merge
        mode not "don't record"), covering the punch range, and hands them to the
        audio thread. Returns the number of takes started; errors (a file that
        can't be created) are reported through the UI behaviour. */
    int startRecording (EditTimeRange punchRange);

    struct Take
    {
        juce::File file;
        EditItemID track;
        int mergeMode = 0;
        double start = 0.0, length = 0.0;
        bool incomplete = false;    // audio went missing on its way to the file
    };

    /** Takes the takes back from the audio thread and closes their files. */
    std::vector<Take> stopRecording();

    /** The thread that writes the takes, once a recording has started (nullptr before). */
    juce::TimeSliceThread* getTakeWriterThread() const noexcept     { return writerThread.get(); }

    bool isRecording() const;
    bool isRecordingFrom (const InputDevice&) const;

    /** True once every running take has reached the end of its punch range. */
    bool haveAllTakesReachedPunchOut() const;

    /** Stops the transport, putting the takes on their tracks. */
    void stopTransportKeepingTakes();

private:
    struct InputRoutes;

    DeviceManager& deviceManager;
    std::unique_ptr<EditGraph::RebuildTrigger> rebuildTrigger;
    std::unique_ptr<EditGraph::Player> player;
    std::unique_ptr<InputRoutes> routes;
    std::unique_ptr<juce::TimeSliceThread> writerThread;

    double sampleRate = 0.0;
    int blockSize = 0;
    std::atomic<bool> suspended { false }, playInStop { true };
    std::atomic<double> deviceSampleRate { 0.0 };

    // What the audio thread reads.
    std::atomic<EditGraph::Player*> livePlayer { nullptr };
    std::atomic<const InputRoutes*> liveRoutes { nullptr };

    // Audio thread only.
    juce::AudioBuffer<float> mixBuffer;
    double audioPosition = 0.0;
    juce::uint32 audioJumpGeneration = 0;
    const float* const* blockInputs = nullptr;
    int numBlockInputs = 0, blockOffset = 0;
    const InputRoutes* blockRoutes = nullptr;

    void rebuildGraph();
    void releasePlayer();
    void updateInputRoutes();
    void publishRoutes (std::unique_ptr<InputRoutes>);
    void updateDeviceFormat (juce::AudioIODevice*);

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

    void addTrackInputs (const Track&, juce::AudioBuffer<float>&, int numSamples) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (EditPlaybackContext)
};

} // namespace tracktion_engine
