#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include "WaveInputDevice.h"

namespace tracktion_engine
{

class Engine;
class EditPlaybackContext;
class NullAudioIODevice;
class NullAudioIODeviceType;

/** The engine's audio device. Wraps JUCE's device manager, restores the device saved
    in the settings (or the default one) and falls back to the null device, so a
    device is always running even without a sound card. All audio passes through a
    single callback of ours, to which engine code attaches its own callbacks with
    addAudioCallback(). Change messages of the JUCE manager are passed on. */
class DeviceManager  : public juce::ChangeBroadcaster,
                       private juce::ChangeListener,
                       private juce::AudioIODeviceCallback
{
public:
    explicit DeviceManager (Engine&);

    /** Stops all attached callbacks first, then saves the state and closes the device. */
    ~DeviceManager() override;

    /** Creates the device types and opens a device: the saved one, else the default
        one, else the null device. Call once, on the message thread. */
    void initialise();

    /** Of the current device; defaultSampleRate / defaultBlockSize when none is open.
        Call from the message thread. */
    double getSampleRate() const;
    int getBlockSize() const;

    static constexpr double defaultSampleRate = 44100.0;
    static constexpr int defaultBlockSize = 512;

    //==============================================================================
    /** Attaches a callback to the engine's audio stream; it is told about device
        starts and stops just like a JUCE device callback. Several callbacks are
        summed into the outputs. The audio thread never waits for this, so call it
        from any thread but the audio thread. */
    void addAudioCallback (juce::AudioIODeviceCallback*);

    /** Detaches a callback. Once this returns it is not running and won't be called again. */
    void removeAudioCallback (juce::AudioIODeviceCallback*);

    /** Blocks our callback has processed, across device restarts. */
    juce::int64 getNumCallbacks() const noexcept        { return numCallbacks.load(); }

    /** Returns once no audio block that was running when it was called is running
        any more: after swapping a pointer the audio thread reads, the old object may
        then be deleted. Never call it from the audio thread. */
    void waitForAudioBlockToFinish() const;

    //==============================================================================
    /** The wave inputs: the current device's active input channels in channel order,
        each a mono input or, where paired, a stereo pair of channels 2k and 2k + 1.
        Message thread. */
    int getNumWaveInDevices() const;

    /** nullptr when out of range. */
    WaveInputDevice* getWaveInDevice (int index) const;

    /** Makes the list again from the open device and the saved pairing. Inputs whose
        channels are unchanged keep their objects (and settings), the others are
        replaced, and every playback context re-creates the inputs it had of the
        replaced ones, restoring their routing by name. Transports recording from a
        replaced input are stopped first. */
    void rebuildWaveDeviceList();

    /** True when the open device differs (type, name or active inputs) from the one
        the list was made from. False while no device is open, so the list survives
        closing and reopening the device. */
    bool isWaveDeviceListOutOfDate() const;

    /** Pairs the channel with its even-aligned partner, or splits the pair holding
        it, remembers that for the device in the settings and rebuilds the list.
        Refused while an edit is recording. */
    void setStereoPair (int deviceChannel, bool shouldBeStereo);

    /** Writes which inputs of the open device are disabled into the settings. */
    void saveWaveInputEnablement();

    //==============================================================================
    /** The playback contexts alive, in order of creation (message thread). Each
        registers itself, so device-list changes reach its inputs. */
    const juce::Array<EditPlaybackContext*>& getPlaybackContexts() const noexcept   { return contexts; }
    void addPlaybackContext (EditPlaybackContext&);
    void removePlaybackContext (EditPlaybackContext&);

    //==============================================================================
    /** Playing, recording and previewing each keep the device awake while they
        last: the owner calls this with true as it starts and with false as it ends
        or goes (repeated calls change nothing). While nobody keeps it awake, the
        null device sleeps once it has fallen quiet (NullAudioIODevice::setSleepWhenQuiet);
        a sound card runs regardless. Message thread. */
    void keepAwake (const void* owner, bool shouldKeepAwake);

    /** True while some owner keeps the device awake. */
    bool isKeptAwake() const noexcept                   { return ! wakeOwners.empty(); }

    //==============================================================================
    /** The open device if it is the null device, else nullptr. */
    NullAudioIODevice* getNullDevice() const;

    /** The null device type, creating the device types if needed. */
    NullAudioIODeviceType* getNullDeviceType();

    /** JUCE's manager, offering the system device types only when the engine behaviour allows them. */
    class JuceDeviceManager  : public juce::AudioDeviceManager
    {
    public:
        explicit JuceDeviceManager (Engine& e) : engine (e) {}

    private:
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override;
        Engine& engine;
    };

    Engine& engine;
    JuceDeviceManager deviceManager;

private:
    using CallbackList = juce::Array<juce::AudioIODeviceCallback*>;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String&) override;

    void openNullDevice();
    void saveDeviceState();
    void publishCallbacks (std::unique_ptr<CallbackList>);

    using WaveList = juce::Array<WaveInputDevice*>;
    juce::String getCurrentDeviceDescription() const;
    juce::Array<int> getSavedStereoPairs (const juce::String& deviceName) const;
    juce::StringArray getDisabledWaveInputs (const juce::String& deviceName) const;
    WaveInputDevice* getWaveInDeviceNamed (const juce::String&) const;
    void measureInputLevels (const float* const* inputs, int numInputs, int numSamples) noexcept;

    // Every input a card is likely to have, for recording from any of them; a podcast plays in stereo.
    static constexpr int numInputChannelsToOpen = 128;
    static constexpr int numOutputChannelsToOpen = 2;

    // Changes to the attached callbacks are made on a copy, published through an atomic
    // pointer. The old copy is freed once the audio thread has left the block that might
    // still be reading it: callbackSequence is odd while a block is running.
    juce::CriticalSection callbackChangeLock;
    std::unique_ptr<CallbackList> callbacks { std::make_unique<CallbackList>() };
    std::atomic<const CallbackList*> liveCallbacks { callbacks.get() };
    std::atomic<juce::uint32> callbackSequence { 0 };
    juce::AudioIODevice* runningDevice = nullptr;   // guarded by callbackChangeLock

    juce::AudioBuffer<float> mixBuffer;
    std::atomic<juce::int64> numCallbacks { 0 };
    bool initialised = false;

    // The inputs, owned here; the audio thread meters them through a published copy
    // of the list, replaced like the callback list.
    juce::OwnedArray<WaveInputDevice> waveInputs;
    std::unique_ptr<WaveList> waveList { std::make_unique<WaveList>() };
    std::atomic<const WaveList*> liveWaveList { waveList.get() };
    juce::String waveListDeviceDescription, waveListDeviceName;
    std::map<juce::String, WaveInputDevice::Settings> rememberedWaveSettings;

    juce::Array<EditPlaybackContext*> contexts;
    std::set<const void*> wakeOwners;

    JUCE_DECLARE_NON_COPYABLE (DeviceManager)
};

} // namespace tracktion_engine
