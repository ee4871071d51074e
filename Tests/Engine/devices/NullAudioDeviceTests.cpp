/*
 * Drives a null audio device directly, without an engine, and compares what goes in with what
 * comes out. A test sets up the inputs, opens the device and starts it with a callback. The
 * callback runs on the device's thread and copies inputs to outputs, and the test's thread reads
 * the captured output back and checks it against the known signal. The two threads share only the
 * device and the callback's atomic counters. Where timing isn't the subject, real time is switched
 * off so that seconds of audio pass quickly.
 */
#include <gtest/gtest.h>

#include "Engine/tracktion_engine.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

using namespace tracktion_engine;

namespace
{
    /** Output channel o gets input channel (o % numInputs); records how it is driven. */
    struct RoutingCallback  : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const* ins, int numIns, float* const* outs, int numOuts,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            // Only noted here and checked at the end by the test, which knows when calls are
            // allowed.
            if (! started)
                calledWhileStopped = true;

            for (int o = 0; o < numOuts; ++o)
            {
                // With one active input, o % 1 sends it to both outputs, so both captured channels
                // must match it. Without inputs the outputs are cleared, which also avoids a
                // modulo by zero.
                if (numIns > 0)
                    juce::FloatVectorOperations::copy (outs[o], ins[o % numIns], numSamples);
                else
                    juce::FloatVectorOperations::clear (outs[o], numSamples);
            }

            numInputsSeen = numIns;
            numOutputsSeen = numOuts;
            // Counted last, so a test that waits for this number also finds the channel counts of
            // that block stored.
            samplesSeen += numSamples;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override    { ++starts; started = true; }
        void audioDeviceStopped() override                              { ++stops; started = false; }

        // Written on the device's thread and read by the test while it runs, hence atomic. The
        // channel counts hold -1 until the first block.
        std::atomic<bool> started { false }, calledWhileStopped { false };
        std::atomic<int> starts { 0 }, stops { 0 }, numInputsSeen { -1 }, numOutputsSeen { -1 };
        std::atomic<juce::int64> samplesSeen { 0 };
    };

    bool waitUntil (std::function<bool()> predicate, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! predicate())
        {
            // Asks once more after the deadline, so a condition that came true during the last
            // sleep still counts.
            if (juce::Time::getMillisecondCounter() > end)
                return predicate();

            juce::Thread::sleep (1);
        }

        return true;
    }

    // Bit n stands for channel n, so { 0, 1 } gives binary 11 and { 3 } gives 1000.
    juce::BigInteger channels (std::initializer_list<int> indexes)
    {
        juce::BigInteger bits;

        for (auto i : indexes)
            bits.setBit (i);

        return bits;
    }

    juce::BigInteger allChannels()
    {
        juce::BigInteger bits;
        // 64 is more than the channels of any device opened here, so this also asks for some that
        // don't exist.
        bits.setRange (0, 64, true);
        return bits;
    }

    /** Exactly numSamples of captured stereo output, or an empty buffer on timeout. */
    juce::AudioBuffer<float> readCaptured (NullAudioIODevice& device, int numSamples)
    {
        juce::AudioBuffer<float> result (2, numSamples);

        // Waits for the full amount before reading, because a read takes no more than is there.
        // Callers must check the returned size first: after a timeout it is zero.
        if (! waitUntil ([&] { return device.getNumCapturedSamples() >= numSamples; }))
            return {};

        device.readCapturedOutput (result);
        return result;
    }

    /** Frequency from rising zero crossings, and RMS level. */
    struct Tone { double frequency; double rms; };

    Tone measureTone (const float* samples, int numSamples, double sampleRate)
    {
        int crossings = 0;
        double sumOfSquares = 0.0;

        // A sine rises through zero once per cycle, so crossings divided by the duration is its
        // frequency: 150 crossings in 48000 samples at 48 kHz are 150 Hz. A cycle cut off at the
        // edge of the stretch can cost one crossing, which is 1 Hz over one second. numSamples
        // must be above zero, since both results are divided by it.
        for (int i = 0; i < numSamples; ++i)
        {
            sumOfSquares += (double) samples[i] * samples[i];

            // Strictly below zero before and zero or above after, so a sample of exactly zero
            // isn't counted twice.
            if (i > 0 && samples[i - 1] < 0.0f && samples[i] >= 0.0f)
                ++crossings;
        }

        return { crossings * sampleRate / numSamples, std::sqrt (sumOfSquares / numSamples) };
    }

    juce::AudioBuffer<float> makeRamp (int length)
    {
        juce::AudioBuffer<float> ramp (1, length);

        // Runs from 1 / length up to 1. The values differ from one another, so each tells its
        // place in the ramp, and none is zero, so silence can't be mistaken for a part of it.
        for (int i = 0; i < length; ++i)
            ramp.setSample (0, i, (float) (i + 1) / (float) length);

        return ramp;
    }
}

//==============================================================================
TEST (NullAudioDevice, OffersOneDeviceWithTheConfiguredChannels)
{
    NullAudioIODeviceType type;
    EXPECT_EQ (type.getTypeName(), "Null Audio");
    EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ("Null Audio Device"));
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ("Null Audio Device"));
    // An unknown name gives no device. createDevice() hands over ownership, so the unique_ptr
    // deletes the device if one is returned after all.
    EXPECT_EQ (std::unique_ptr<juce::AudioIODevice> (type.createDevice ("Some Card", "")), nullptr);

    // With a single input, the first and the last name checked below are the same channel.
    for (int numInputs : { NullAudioIODevice::defaultNumInputChannels, 1, 4 })
    {
        SCOPED_TRACE (numInputs);
        // Set before createDevice(), so that the device made next has this number of inputs.
        type.setNumInputChannels (numInputs);
        std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("Null Audio Device", "Null Audio Device"));
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (type.getIndexOfDevice (device.get(), true), 0);

        auto inputNames = device->getInputChannelNames();
        ASSERT_EQ (inputNames.size(), numInputs);
        EXPECT_EQ (inputNames[0], "Input 1");
        EXPECT_EQ (inputNames[numInputs - 1], "Input " + juce::String (numInputs));
        EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ("Output 1", "Output 2"));

        // Asking for more channels than exist opens only those that do.
        ASSERT_EQ (device->open (allChannels(), allChannels(), 0, 0), juce::String());
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), numInputs);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    }
}

TEST (NullAudioDevice, StandsInForAnInterfaceByItsName)
{
    NullAudioIODeviceType type;
    type.setDeviceName ("Kettora Prime USB");
    EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ("Kettora Prime USB"));
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ("Kettora Prime USB"));
    // Once renamed, the type no longer answers to its default name.
    EXPECT_EQ (std::unique_ptr<juce::AudioIODevice> (type.createDevice ("Null Audio Device", "")), nullptr);

    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("Kettora Prime USB", "Kettora Prime USB"));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Kettora Prime USB");
    // The other name leaves the default number of inputs as it was.
    EXPECT_EQ (device->getInputChannelNames().size(), 12);

    // An empty name brings the default one back.
    type.setDeviceName ({});
    EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ("Null Audio Device"));
    device.reset (type.createDevice ("Null Audio Device", ""));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Null Audio Device");
}

TEST (NullAudioDevice, OpensSupportedFormatsAndRejectsOthers)
{
    // The expected rate and size are looked at only when the device opens, so they are zero in the
    // rejected rows.
    struct Case { double sampleRate; int bufferSize; bool opens; double expectedRate; int expectedSize; };
    const Case cases[] = {
        { 0,        0,    true,  48000, 512 },     // zero asks for the defaults
        { 44100,    128,  true,  44100, 128 },
        { 96000,    2048, true,  96000, 2048 },
        { 22050,    512,  false, 0,     0 },
        { 48000,    100,  false, 0,     0 },
        { 48000,    4096, false, 0,     0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.bufferSize));
        NullAudioIODevice device;
        auto error = device.open (channels ({ 0 }), channels ({ 0, 1 }), c.sampleRate, c.bufferSize);

        // An empty string means success, so the error, the open state and getLastError() have to
        // agree in both outcomes.
        EXPECT_EQ (error.isEmpty(), c.opens) << error;
        EXPECT_EQ (device.isOpen(), c.opens);
        EXPECT_EQ (device.getLastError(), error);

        if (c.opens)
        {
            EXPECT_EQ (device.getCurrentSampleRate(), c.expectedRate);
            EXPECT_EQ (device.getCurrentBufferSizeSamples(), c.expectedSize);
        }
    }
}

TEST (NullAudioDevice, SineInputsReachTheCallbackOnTheirOwnChannels)
{
    // Every input carries its own tone, so a wrong channel shows up as a wrong frequency or level.
    auto frequencyOf = [] (int channel) { return 150.0 * (channel + 1); };
    auto levelOf     = [] (int channel) { return 0.05f * (float) (channel + 1); };

    struct Case { int activeInput; double sampleRate; int bufferSize; };
    const Case cases[] = { { 0, 48000, 512 }, { 5, 44100, 128 }, { 11, 96000, 2048 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("input " + juce::String (c.activeInput) + " at " + juce::String (c.sampleRate));
        NullAudioIODevice device;
        device.setRealTime (false);

        // All inputs get their tones although only one is opened, so a mix-up would be heard as
        // another tone and not as silence.
        for (int ch = 0; ch < NullAudioIODevice::defaultNumInputChannels; ++ch)
            device.setInputSine (ch, frequencyOf (ch), levelOf (ch));

        ASSERT_EQ (device.open (channels ({ c.activeInput }), channels ({ 0, 1 }), c.sampleRate, c.bufferSize), juce::String());

        RoutingCallback callback;
        device.start (&callback);
        auto captured = readCaptured (device, (int) c.sampleRate);
        device.stop();

        ASSERT_EQ (captured.getNumSamples(), (int) c.sampleRate);
        // The callback sees active channels only, packed together: device input 5 opened alone
        // arrives as index 0 of one.
        EXPECT_EQ (callback.numInputsSeen, 1);
        EXPECT_EQ (callback.numOutputsSeen, 2);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto tone = measureTone (captured.getReadPointer (ch), captured.getNumSamples(), c.sampleRate);
            // One second is captured, so a miscount by one crossing is an error of 1 Hz and
            // passes.
            EXPECT_NEAR (tone.frequency, frequencyOf (c.activeInput), 2.0);
            // A sine's RMS is its peak over the square root of two: input 11 with 0.6 gives about
            // 0.424.
            EXPECT_NEAR (tone.rms, levelOf (c.activeInput) / std::sqrt (2.0), 0.002);
        }
    }
}

TEST (NullAudioDevice, BufferInputPlaysOnceOrLooped)
{
    // 1000 samples against 128-sample blocks: the buffer's end falls inside a block.
    const auto ramp = makeRamp (1000);

    for (bool loop : { false, true })
    {
        SCOPED_TRACE (loop ? "looped" : "once");
        NullAudioIODevice device;
        device.setRealTime (false);
        device.setInputBuffer (3, ramp, loop);
        ASSERT_EQ (device.open (channels ({ 3 }), channels ({ 0, 1 }), 48000, 128), juce::String());

        RoutingCallback callback;
        device.start (&callback);
        // Three times the ramp's length: looped, it is heard three times, and played once, it is
        // followed by 2000 samples of silence. The first end falls after seven whole blocks (896
        // samples) and 104 samples of the eighth.
        auto captured = readCaptured (device, 3000);
        device.stop();
        ASSERT_EQ (captured.getNumSamples(), 3000);

        int mismatches = 0;

        for (int i = 0; i < 3000; ++i)
        {
            // At sample 1000 the looped ramp is back at 0.001, while the one played once gives 0.
            // The samples are only copied on their way, so they can be compared exactly.
            const auto expected = (loop || i < 1000) ? ramp.getSample (0, i % 1000) : 0.0f;

            if (captured.getSample (0, i) != expected || captured.getSample (1, i) != expected)
                if (mismatches++ == 0)
                    ADD_FAILURE() << "first mismatch at sample " << i << ": " << captured.getSample (0, i) << " instead of " << expected;
        }

        EXPECT_EQ (mismatches, 0);
    }
}

TEST (NullAudioDevice, StartAndStopFollowTheCallbackContract)
{
    NullAudioIODevice device;
    device.setRealTime (false);
    ASSERT_EQ (device.open (allChannels(), allChannels(), 48000, 256), juce::String());

    RoutingCallback callback;
    device.start (&callback);
    EXPECT_TRUE (device.isPlaying());
    EXPECT_EQ (callback.starts, 1);
    // Twenty blocks, so that stop() meets a device that is well under way.
    ASSERT_TRUE (waitUntil ([&] { return callback.samplesSeen >= 20 * 256; }));

    device.stop();
    EXPECT_FALSE (device.isPlaying());
    EXPECT_EQ (callback.stops, 1);

    // Device time is exactly what the callback was given, and nothing runs after stop() returns.
    const auto samplesAtStop = callback.samplesSeen.load();
    EXPECT_EQ (device.getSamplesProcessed(), samplesAtStop);
    EXPECT_EQ (samplesAtStop % 256, 0);
    // In fast mode a thread that was still alive would deliver many blocks in this time.
    juce::Thread::sleep (30);
    EXPECT_EQ (callback.samplesSeen, samplesAtStop);

    device.start (&callback);
    // The callback's own count isn't reset by a restart, so new blocks show as growth beyond the
    // old total.
    EXPECT_TRUE (waitUntil ([&] { return callback.samplesSeen > samplesAtStop; }));
    EXPECT_EQ (callback.starts, 2);

    // Closed while playing: close() has to stop the callback itself, which makes this the second
    // stop.
    device.close();
    EXPECT_FALSE (device.isOpen());
    EXPECT_EQ (callback.stops, 2);
    EXPECT_FALSE (callback.calledWhileStopped);

    // Reopening starts the device clock again.
    ASSERT_EQ (device.open (allChannels(), allChannels(), 44100, 512), juce::String());
    // Opened but not started, so nothing can have moved the clock yet.
    EXPECT_EQ (device.getSamplesProcessed(), 0);
}

TEST (NullAudioDevice, RealTimeModeKeepsPaceAndFastModeRunsAhead)
{
    NullAudioIODevice device;
    // Real time is the default, and the first half of the test relies on it.
    ASSERT_TRUE (device.isRealTime());
    ASSERT_EQ (device.open (allChannels(), allChannels(), 48000, 128), juce::String());

    RoutingCallback callback;
    // Taken before start(), so the elapsed time covers the whole run and the upper limit can't
    // come out too low.
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    device.start (&callback);
    juce::Thread::sleep (250);
    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    // After exactly 250 ms the limits below would be 12000 + 256 = 12256 samples at most and 3000
    // at least.
    const auto processed = (double) device.getSamplesProcessed();

    // Never ahead of the clock by more than the block in hand; the lower bound allows for a busy machine.
    EXPECT_LE (processed, elapsedSeconds * 48000 + 2 * 128);
    EXPECT_GE (processed, elapsedSeconds * 48000 * 0.25);

    // Switching while running takes effect at once: ten seconds of audio in well under ten seconds.
    device.setRealTime (false);
    // The timeout is three seconds, so the ten seconds of audio must pass at more than three times
    // real time.
    EXPECT_TRUE (waitUntil ([&] { return device.getSamplesProcessed() > processed + 10 * 48000; }, 3000));
    device.stop();
}

TEST (NullAudioDevice, CaptureSurvivesWrapAroundAndDropsWholeBlocksWhenFull)
{
    // A looped ramp makes every captured sample predictable from the one before it,
    // except where the capture was full and blocks were left out.
    const int length = 1000, blockSize = 128;
    const auto ramp = makeRamp (length);
    // Sample i holds (i + 1) / 1000, so a value times 1000 is the index of the sample after it:
    // 0.001 leads to index 1, and 1.0 to 1000 % 1000 = 0, the ramp's start. Rounding takes care of
    // the float error in the product.
    auto next = [&] (float value) { return ramp.getSample (0, juce::roundToInt (value * length) % length); };

    NullAudioIODevice device;
    device.setRealTime (false);
    device.setInputBuffer (0, ramp, true);
    ASSERT_EQ (device.open (channels ({ 0 }), channels ({ 0, 1 }), 48000, blockSize), juce::String());

    RoutingCallback callback;
    device.start (&callback);

    // Let it fill up first, so that blocks get dropped.
    ASSERT_TRUE (waitUntil ([&] { return device.getSamplesProcessed() > 2 * NullAudioIODevice::captureCapacity; }));
    // Nothing has been read yet, so the capture is full. It holds at most captureCapacity - 1
    // samples, so a block of 128 still fits at captureCapacity - 129 but no longer at
    // captureCapacity - 128. These two checks allow just that range.
    EXPECT_LT (device.getNumCapturedSamples(), NullAudioIODevice::captureCapacity);
    EXPECT_GT (device.getNumCapturedSamples(), NullAudioIODevice::captureCapacity - blockSize - 1);

    // Odd-sized reads, past the end of the ring several times over.
    juce::AudioBuffer<float> chunk (2, 777);
    juce::int64 position = 0;
    float previous = 0.0f;
    int breaksInsideBlocks = 0, channelMismatches = 0;
    const auto target = 3 * (juce::int64) NullAudioIODevice::captureCapacity;
    // A device that stalls would otherwise keep the loop going for ever. Running out of time shows
    // as a position short of the target.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (position < target && juce::Time::getMillisecondCounter() < deadline)
    {
        // May return fewer than 777 samples, or none, so only the first numRead of the chunk are
        // valid. As 777 isn't a multiple of 128, reads end in the middle of blocks.
        const auto numRead = device.readCapturedOutput (chunk);

        if (numRead == 0)
            juce::Thread::yield();

        for (int i = 0; i < numRead; ++i, ++position)
        {
            const auto value = chunk.getSample (0, i);

            // Only whole blocks are dropped, so the captured stream stays a multiple of 128 long
            // and the ramp may jump at positions 128, 256 and so on, but sample 129 must follow
            // from 128. Leaving out position 0 also means that the initial value of previous is
            // never used.
            if (position % blockSize != 0 && value != next (previous))
                ++breaksInsideBlocks;

            // Both outputs carry the one active input, so a difference means that the channels
            // have drifted apart.
            if (chunk.getSample (1, i) != value)
                ++channelMismatches;

            previous = value;
        }
    }

    device.stop();
    ASSERT_GE (position, target);
    EXPECT_EQ (breaksInsideBlocks, 0);
    EXPECT_EQ (channelMismatches, 0);

    // Done after stop(), so no further block can fill the capture again.
    device.discardCapturedOutput();
    EXPECT_EQ (device.getNumCapturedSamples(), 0);
}

TEST (NullAudioDevice, AQuietDeviceLetSleepStopsASecondAfterTheLastSoundUntilWoken)
{
    /** Plays a tone for the first half second of device time, then silence. */
    struct ToneThenSilence  : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outs, int numOuts,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            // Decided once per block. The block that begins at 23552 is still tone throughout, so
            // the silence starts at 24064, not at 24000. The inputs are ignored, so a signal at an
            // input never reaches the outputs.
            for (int o = 0; o < numOuts; ++o)
                juce::FloatVectorOperations::fill (outs[o], samplesSeen < 24000 ? 0.25f : 0.0f, numSamples);

            samplesSeen += numSamples;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        std::atomic<juce::int64> samplesSeen { 0 };
    };

    NullAudioIODevice device;
    ASSERT_EQ (device.open (allChannels(), allChannels(), 48000, 512), juce::String());
    // Real time stays on for this part, because the device doesn't sleep in fast mode.
    device.setSleepWhenQuiet (true);

    ToneThenSilence callback;
    device.start (&callback);

    // Asleep once a second of silence has followed the tone, on a block boundary.
    ASSERT_TRUE (waitUntil ([&] { return device.isSleeping(); }, 10000));
    const auto asleepAt = device.getSamplesProcessed();
    // The last sound ends near 24000 and a second of silence is 48000 samples, so the device must
    // fall asleep between 72000 and 73024.
    EXPECT_GE (asleepAt, 24000 + 48000);
    EXPECT_LE (asleepAt, 24000 + 48000 + 2 * 512);
    // The callback isn't called while the device sleeps: both counts stand at the same sample.
    EXPECT_EQ (callback.samplesSeen, asleepAt);

    // A signal at an input wakes it, and it stays awake while the signal lasts.
    device.setInputSine (3, 440.0, 0.5f);
    // Two seconds are longer than the one second of quiet that leads to sleep, so this shows the
    // signal keeping the device awake and not merely waking it. The outputs are silent all the
    // while, so the input alone must count.
    ASSERT_TRUE (waitUntil ([&] { return device.getSamplesProcessed() > asleepAt + 2 * 48000; }));
    EXPECT_FALSE (device.isSleeping());

    device.setInputSilent (3);
    ASSERT_TRUE (waitUntil ([&] { return device.isSleeping(); }, 10000));
    const auto asleepAgainAt = device.getSamplesProcessed();

    // Kept awake by its owner it runs on through the silence.
    device.setSleepWhenQuiet (false);
    // The device was asleep when the setting changed, so any progress shows that it was woken. Two
    // seconds of it show that it doesn't nod off again.
    ASSERT_TRUE (waitUntil ([&] { return device.getSamplesProcessed() > asleepAgainAt + 2 * 48000; }));
    EXPECT_FALSE (device.isSleeping());

    // Running flat out it never sleeps: it is being asked for blocks.
    device.setSleepWhenQuiet (true);
    device.setRealTime (false);
    // Everything is silent and sleep is allowed again, yet the clock must pass 30 seconds beyond
    // the last sleep within the default timeout of five, which real time couldn't do.
    ASSERT_TRUE (waitUntil ([&] { return device.getSamplesProcessed() > asleepAgainAt + 30 * 48000; }));
    EXPECT_FALSE (device.isSleeping());

    device.stop();
    // A stopped device doesn't count as a sleeping one.
    EXPECT_FALSE (device.isSleeping());
}
