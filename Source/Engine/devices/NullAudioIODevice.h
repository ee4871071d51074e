#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <memory>
#include <vector>

namespace tracktion_engine
{

/** An audio device with no hardware behind it, so the engine always has a running
    device. Its own thread calls the callback block by block, either keeping pace
    with the sample rate (the default, like a sound card) or as fast as possible
    (for tests). Inputs come from a per-channel signal generator; the first two
    outputs are captured into a lock-free ring buffer that one reader may drain. */
class NullAudioIODevice  : public juce::AudioIODevice,
                           private juce::Thread
{
public:
    static constexpr const char* deviceName = "Null Audio Device";
    static constexpr int defaultNumInputChannels = 12;
    static constexpr int numOutputChannels = 2;
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr int defaultBufferSize = 512;

    /** Room in the output capture; newer blocks are dropped while it is full. */
    static constexpr int captureCapacity = 1 << 18;

    explicit NullAudioIODevice (int numInputChannels = defaultNumInputChannels,
                                const juce::String& deviceNameToUse = deviceName);
    ~NullAudioIODevice() override;

    //==============================================================================
    /** True (the default) to sleep between blocks so that device time follows the
        wall clock; false to run blocks back to back. May be changed while running. */
    void setRealTime (bool shouldKeepPace);
    bool isRealTime() const noexcept                { return realTime.load(); }

    /** Samples passed to the callback since the device was last opened. */
    juce::int64 getSamplesProcessed() const noexcept { return samplesProcessed.load(); }

    /** Lets the device sleep while nothing goes on; false (the default) keeps it
        calling back like a sound card. Once allowed, a device keeping pace that
        has run a second of blocks with silent inputs and silent outputs stops
        calling back, and device time stands still, until it is woken: by this
        set to false, or by a change to an input. It then carries on from the
        wall clock's now. The engine allows it while nothing plays, records or
        previews, so that an idle program does not wake a hundred times a second. */
    void setSleepWhenQuiet (bool shouldSleep);

    /** True while the device sleeps (see setSleepWhenQuiet). */
    bool isSleeping() const noexcept                { return sleeping.load(); }

    //==============================================================================
    /** Feeds silence into an input channel (the default for every channel). */
    void setInputSilent (int channel);

    /** Feeds a sine of that frequency and peak level into an input channel, starting at phase 0. */
    void setInputSine (int channel, double frequencyHz, float peakLevel);

    /** Plays the first channel of a copy of this buffer into an input channel, once
        (silence afterwards) or looped, starting at its first sample. */
    void setInputBuffer (int channel, const juce::AudioBuffer<float>& source, bool loop);

    //==============================================================================
    /** Captured output samples waiting to be read. */
    int getNumCapturedSamples() const noexcept      { return captureFifo.getNumReady(); }

    /** Moves up to dest.getNumSamples() captured samples into a two-channel buffer,
        oldest first, and returns how many were moved. Call from one thread at a time. */
    int readCapturedOutput (juce::AudioBuffer<float>& dest);

    /** Throws away everything captured so far. Call from the reading thread. */
    void discardCapturedOutput();

    //==============================================================================
    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override             { return defaultBufferSize; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override                          { return opened; }

    void start (juce::AudioIODeviceCallback*) override;
    void stop() override;
    bool isPlaying() override                       { return callback != nullptr; }

    juce::String getLastError() override            { return lastError; }
    int getCurrentBufferSizeSamples() override      { return bufferSize; }
    double getCurrentSampleRate() override          { return sampleRate; }
    int getCurrentBitDepth() override               { return 32; }
    juce::BigInteger getActiveOutputChannels() const override   { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override    { return activeInputs; }
    int getOutputLatencyInSamples() override        { return 0; }
    int getInputLatencyInSamples() override         { return 0; }

private:
    struct InputSource
    {
        enum class Kind { silence, sine, buffer };

        Kind kind = Kind::silence;
        double phase = 0.0, frequency = 0.0;
        float level = 0.0f;
        std::shared_ptr<const juce::AudioBuffer<float>> samples;
        int position = 0;
        bool loop = false;
    };

    void run() override;
    void processBlock();
    bool wasLastBlockQuiet() const;
    void sleepUntilWoken();
    void renderInput (InputSource&, float* dest, int numSamples);
    void captureOutput (int numSamples);
    void replaceInputSource (int channel, InputSource&&);

    const int numInputChannels;

    juce::String lastError;
    bool opened = false;
    double sampleRate = defaultSampleRate;
    int bufferSize = defaultBufferSize;
    juce::BigInteger activeInputs, activeOutputs;
    juce::Array<int> activeInputIndexes, activeOutputIndexes;

    // Set only while the thread is stopped, so the thread reads it without a lock.
    juce::AudioIODeviceCallback* callback = nullptr;

    std::atomic<bool> realTime { true };
    std::atomic<bool> sleepWhenQuiet { false }, sleeping { false }, wakeRequested { false };
    std::atomic<juce::int64> samplesProcessed { 0 };

    juce::SpinLock sourceLock;
    std::vector<InputSource> inputSources;

    juce::AudioBuffer<float> inputBuffer, outputBuffer;
    // The capture ring, written by the device's thread and read by the reader. Used
    // through its raw channel pointers only: the buffer's own methods keep a flag
    // (whether it is all silence) that both threads would read and write.
    juce::AbstractFifo captureFifo { captureCapacity };
    juce::AudioBuffer<float> captureBuffer { numOutputChannels, captureCapacity };
    float* const* const captureChannels = captureBuffer.getArrayOfWritePointers();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NullAudioIODevice)
};

} // namespace tracktion_engine
