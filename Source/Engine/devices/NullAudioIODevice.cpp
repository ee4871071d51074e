/*
 * An audio device without hardware: its own thread calls the audio callback block after block,
 * feeds it generated input and stores the output in a fifo for a reader to collect. open() fixes
 * the rate, block size and active channels, start() prepares the callback and launches the thread,
 * and stop() waits for the thread to end. Since open() and close() stop the thread first, the
 * buffers are never resized while it runs. In real-time mode the thread waits between blocks and
 * can sleep when all is quiet; otherwise it runs flat out. Input sources are shared under
 * sourceLock, while mode changes are flags followed by notify().
 */
#include "NullAudioIODevice.h"
#include "NullAudioIODeviceType.h"

namespace tracktion_engine
{

NullAudioIODevice::NullAudioIODevice (int numInputs, const juce::String& deviceNameToUse)
    : juce::AudioIODevice (deviceNameToUse, NullAudioIODeviceType::typeName),
      juce::Thread (deviceNameToUse),
      numInputChannels (juce::jmax (0, numInputs)),
      inputSources ((size_t) juce::jmax (0, numInputs))
{
}

NullAudioIODevice::~NullAudioIODevice()
{
    // The thread has to end before the members it works on are destroyed.
    close();
}

//==============================================================================
void NullAudioIODevice::setRealTime (bool shouldKeepPace)
{
    realTime = shouldKeepPace;
    notify();   // don't let the thread finish a long real-time wait in fast mode
}

void NullAudioIODevice::setSleepWhenQuiet (bool shouldSleep)
{
    sleepWhenQuiet = shouldSleep;

    // Only switching off has to wake the thread, which may be in sleepUntilWoken(). Switching on
    // is noticed after a later block.
    if (! shouldSleep)
        notify();
}

void NullAudioIODevice::setInputSilent (int channel)
{
    replaceInputSource (channel, {});
}

void NullAudioIODevice::setInputSine (int channel, double frequencyHz, float peakLevel)
{
    InputSource source;
    source.kind = InputSource::Kind::sine;
    source.frequency = frequencyHz;
    source.level = peakLevel;
    replaceInputSource (channel, std::move (source));
}

void NullAudioIODevice::setInputBuffer (int channel, const juce::AudioBuffer<float>& buffer, bool loop)
{
    // Only the first channel is used. The copy is made before the lock is taken, so the audio
    // thread never waits for the allocation, and the caller may reuse its buffer afterwards.
    auto copy = std::make_shared<juce::AudioBuffer<float>> (1, buffer.getNumSamples());

    if (buffer.getNumChannels() > 0)
        copy->copyFrom (0, 0, buffer, 0, 0, buffer.getNumSamples());
    else
        copy->clear();

    InputSource source;
    source.kind = InputSource::Kind::buffer;
    source.samples = std::move (copy);
    source.loop = loop;
    replaceInputSource (channel, std::move (source));
}

// channel counts the device's inputs, active or not, so a source can be set before its channel is
// opened. Out of range, the call does nothing.
void NullAudioIODevice::replaceInputSource (int channel, InputSource&& source)
{
    jassert (juce::isPositiveAndBelow (channel, numInputChannels));

    if (! juce::isPositiveAndBelow (channel, numInputChannels))
        return;

    {
        // The old source (and its buffer) is freed by the caller, outside the lock.
        const juce::SpinLock::ScopedLockType sl (sourceLock);
        std::swap (inputSources[(size_t) channel], source);
    }

    // A new signal is worth hearing: a sleeping device wakes, a quiet one starts counting again.
    wakeRequested = true;
    // Comes after the flag, so that the woken thread finds it set.
    notify();
}

//==============================================================================
int NullAudioIODevice::readCapturedOutput (juce::AudioBuffer<float>& dest)
{
    jassert (dest.getNumChannels() >= numOutputChannels);

    // Data that wraps round the end of the ring comes as two ranges: 512 samples starting 200
    // before the end give sizes 200 and 312, the second copied to offset 200. When scope goes out
    // of scope the samples count as read, so the copying must happen before that. With fewer
    // samples ready than dest holds, the rest of dest is left untouched.
    const auto scope = captureFifo.read (dest.getNumSamples());

    for (int ch = 0; ch < juce::jmin (numOutputChannels, dest.getNumChannels()); ++ch)
    {
        if (scope.blockSize1 > 0)
            dest.copyFrom (ch, 0, captureChannels[ch] + scope.startIndex1, scope.blockSize1);

        if (scope.blockSize2 > 0)
            dest.copyFrom (ch, scope.blockSize1, captureChannels[ch] + scope.startIndex2, scope.blockSize2);
    }

    return scope.blockSize1 + scope.blockSize2;
}

void NullAudioIODevice::discardCapturedOutput()
{
    // Moves the read position, so it belongs on the same thread as readCapturedOutput().
    captureFifo.finishedRead (captureFifo.getNumReady());
}

//==============================================================================
juce::StringArray NullAudioIODevice::getOutputChannelNames()
{
    juce::StringArray names;

    for (int i = 0; i < numOutputChannels; ++i)
        names.add ("Output " + juce::String (i + 1));

    return names;
}

juce::StringArray NullAudioIODevice::getInputChannelNames()
{
    juce::StringArray names;

    for (int i = 0; i < numInputChannels; ++i)
        names.add ("Input " + juce::String (i + 1));

    return names;
}

juce::Array<double> NullAudioIODevice::getAvailableSampleRates()
{
    return { 44100.0, 48000.0, 96000.0 };
}

juce::Array<int> NullAudioIODevice::getAvailableBufferSizes()
{
    return { 128, 256, 512, 1024, 2048 };
}

// Returns an empty string on success, else the error text. The device is closed before the
// arguments are checked, so a failed call leaves it closed.
juce::String NullAudioIODevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                      double newSampleRate, int newBufferSize)
{
    close();
    lastError = {};

    if (newSampleRate <= 0.0)   newSampleRate = defaultSampleRate;
    if (newBufferSize <= 0)     newBufferSize = defaultBufferSize;

    if (! getAvailableSampleRates().contains (newSampleRate))
        lastError = "Unsupported sample rate: " + juce::String (newSampleRate);
    else if (! getAvailableBufferSizes().contains (newBufferSize))
        lastError = "Unsupported buffer size: " + juce::String (newBufferSize);

    if (lastError.isNotEmpty())
        return lastError;

    sampleRate = newSampleRate;
    bufferSize = newBufferSize;

    // Channels the device doesn't have are ignored, as a sound card would.
    auto keepExisting = [] (const juce::BigInteger& requested, int numChannels, juce::BigInteger& active, juce::Array<int>& indexes)
    {
        active.clear();
        indexes.clearQuick();

        for (int i = 0; i < numChannels; ++i)
        {
            if (requested[i])
            {
                active.setBit (i);
                // Maps positions in the callback's channel array to device channels: with bits 1
                // and 3 requested and present, indexes is {1, 3}, and the callback's channel 0 is
                // device channel 1.
                indexes.add (i);
            }
        }
    };

    keepExisting (inputChannels, numInputChannels, activeInputs, activeInputIndexes);
    keepExisting (outputChannels, numOutputChannels, activeOutputs, activeOutputIndexes);

    // Keeps one channel allocated even when none is active; the callback is still told the true
    // count, zero.
    inputBuffer.setSize (juce::jmax (1, activeInputIndexes.size()), bufferSize);
    outputBuffer.setSize (juce::jmax (1, activeOutputIndexes.size()), bufferSize);
    samplesProcessed = 0;
    opened = true;
    return {};
}

void NullAudioIODevice::close()
{
    stop();
    opened = false;
}

void NullAudioIODevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == nullptr || newCallback == callback)
        return;

    stop();

    // The callback must be prepared before the thread can deliver its first block. A different
    // callback already running has been stopped by now.
    newCallback->audioDeviceAboutToStart (this);
    callback = newCallback;
    startThread (juce::Thread::Priority::highest);
}

// Must not be called from within the audio callback, as the thread would then wait for itself.
void NullAudioIODevice::stop()
{
    if (callback == nullptr)
        return;

    // Waits for the block in progress: the callback may be deleted once we return.
    stopThread (-1);

    // Cleared only once the thread has ended, because processBlock() uses callback without
    // checking it.
    auto* oldCallback = std::exchange (callback, nullptr);
    oldCallback->audioDeviceStopped();
}

//==============================================================================
void NullAudioIODevice::run()
{
    // At 44100 Hz and 512 samples a block lasts 11.61 ms, the largest lag made up is 46.4 ms, and
    // 87 quiet blocks in a row, just over a second, lead to sleep.
    const double blockMs = bufferSize * 1000.0 / sampleRate;
    const double maxLagMs = 4 * blockMs;
    const int quietBlocksBeforeSleep = (int) std::ceil (sampleRate / bufferSize);
    double nextBlockMs = juce::Time::getMillisecondCounterHiRes();
    int quietBlocks = 0;

    while (! threadShouldExit())
    {
        processBlock();

        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (! realTime)
        {
            // Keeps the deadline current, so a switch back to real time starts from now and not
            // from an old deadline.
            nextBlockMs = now;
            quietBlocks = 0;
            continue;
        }

        // Only a device keeping pace sleeps: one running flat out is being asked for blocks.
        const bool woken = wakeRequested.exchange (false);
        // The wake request was taken in a statement of its own, so it is used up even when
        // sleeping is off. One block with sound, or a wake request, starts the count again from
        // zero.
        quietBlocks = (sleepWhenQuiet.load() && ! woken && wasLastBlockQuiet()) ? quietBlocks + 1 : 0;

        if (quietBlocks >= quietBlocksBeforeSleep)
        {
            sleepUntilWoken();
            quietBlocks = 0;
            // The time spent asleep must not look like missed blocks.
            nextBlockMs = juce::Time::getMillisecondCounterHiRes();
            continue;
        }

        // Counts on from the previous deadline, not from now, so processing time doesn't add to
        // the period. With 11.61 ms blocks, a lag of 30 ms is made up by running blocks without a
        // wait, while one of 60 ms is dropped.
        nextBlockMs += blockMs;

        // After a stall, carry on from now rather than rushing through the missed blocks.
        if (now - nextBlockMs > maxLagMs)
            nextBlockMs = now;

        // Sub-millisecond remainders run early; the running deadline keeps the average pace exact.
        for (;;)
        {
            const auto remainingMs = nextBlockMs - juce::Time::getMillisecondCounterHiRes();

            if (remainingMs < 1.0 || threadShouldExit() || ! realTime)
                break;

            // notify() can end the wait early, so the loop works out the remainder again. With
            // 11.6 ms left it waits 11 ms, then finds less than 1 ms and moves on.
            wait ((int) remainingMs);
        }
    }
}

void NullAudioIODevice::sleepUntilWoken()
{
    sleeping = true;

    // The wait has no timeout, so whatever changes one of these conditions has to call notify(),
    // as the setters and stopThread() do. A notification arriving between the check and the wait
    // isn't lost, since the thread's event stays signalled until a wait takes it.
    while (! threadShouldExit() && sleepWhenQuiet.load() && realTime.load() && ! wakeRequested.exchange (false))
        wait (-1);

    sleeping = false;
}

// Looks at the buffers the last processBlock() left behind, so it belongs on the device's thread.
// Quiet means exactly zero: the faintest non-zero sample, in or out, keeps the device awake. With
// no active channels it is true.
bool NullAudioIODevice::wasLastBlockQuiet() const
{
    auto isSilent = [] (const juce::AudioBuffer<float>& buffer, int numChannels)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch), buffer.getNumSamples());

            if (range.getStart() != 0.0f || range.getEnd() != 0.0f)
                return false;
        }

        return true;
    };

    return isSilent (inputBuffer, activeInputIndexes.size()) && isSilent (outputBuffer, activeOutputIndexes.size());
}

void NullAudioIODevice::processBlock()
{
    const int numSamples = bufferSize;

    {
        // Held only while the inputs are rendered and released before the callback runs, so code
        // in the callback may itself change an input source.
        const juce::SpinLock::ScopedLockType sl (sourceLock);

        for (int i = 0; i < activeInputIndexes.size(); ++i)
            renderInput (inputSources[(size_t) activeInputIndexes.getUnchecked (i)], inputBuffer.getWritePointer (i), numSamples);
    }

    // A callback that leaves a channel unwritten gives silence there, not the previous block
    // again.
    outputBuffer.clear();

    callback->audioDeviceIOCallbackWithContext (inputBuffer.getArrayOfReadPointers(), activeInputIndexes.size(),
                                                outputBuffer.getArrayOfWritePointers(), activeOutputIndexes.size(),
                                                numSamples, juce::AudioIODeviceCallbackContext{});

    captureOutput (numSamples);
    samplesProcessed += numSamples;
}

// Phase and position live in the source, so a signal carries on seamlessly from block to block.
void NullAudioIODevice::renderInput (InputSource& source, float* dest, int numSamples)
{
    switch (source.kind)
    {
        case InputSource::Kind::silence:
            juce::FloatVectorOperations::clear (dest, numSamples);
            break;

        case InputSource::Kind::sine:
        {
            const auto delta = juce::MathConstants<double>::twoPi * source.frequency / sampleRate;

            for (int i = 0; i < numSamples; ++i)
            {
                dest[i] = source.level * (float) std::sin (source.phase);
                // Wrapping keeps the phase small, so precision doesn't fade over a long run.
                source.phase = std::fmod (source.phase + delta, juce::MathConstants<double>::twoPi);
            }

            break;
        }

        case InputSource::Kind::buffer:
        {
            const auto length = source.samples->getNumSamples();
            const auto* samples = source.samples->getReadPointer (0);
            int done = 0;

            // A looped buffer of 300 samples fills a block of 512 with 300, then 212 more from its
            // start, and the next block goes on from position 212. Without loop the last 212
            // samples are zeros, and position stays at 300, so later blocks are silent.
            while (done < numSamples)
            {
                if (source.position >= length)
                {
                    // The test for an empty buffer matters when looping: each pass would copy
                    // nothing and the loop would never end.
                    if (! source.loop || length == 0)
                    {
                        juce::FloatVectorOperations::clear (dest + done, numSamples - done);
                        break;
                    }

                    source.position = 0;
                }

                const auto num = juce::jmin (numSamples - done, length - source.position);
                juce::FloatVectorOperations::copy (dest + done, samples + source.position, num);
                done += num;
                source.position += num;
            }

            break;
        }
    }
}

void NullAudioIODevice::captureOutput (int numSamples)
{
    // Whole blocks or nothing, so the reader only ever sees gaps at block boundaries.
    if (captureFifo.getFreeSpace() < numSamples)
        return;

    const auto scope = captureFifo.write (numSamples);

    for (int ch = 0; ch < numOutputChannels; ++ch)
    {
        // Finds the channel's place among the active outputs, or -1 when it isn't active. With
        // channel 1 alone active, it is read from buffer 0 and channel 0 is captured as silence,
        // which keeps the captured channels in step.
        const auto sourceIndex = activeOutputIndexes.indexOf (ch);

        auto copyRange = [&] (int start, int num, int sourceOffset)
        {
            if (num <= 0)
                return;

            if (sourceIndex >= 0)
                juce::FloatVectorOperations::copy (captureChannels[ch] + start, outputBuffer.getReadPointer (sourceIndex, sourceOffset), num);
            else
                juce::FloatVectorOperations::clear (captureChannels[ch] + start, num);
        };

        copyRange (scope.startIndex1, scope.blockSize1, 0);
        // After a wrap, the second range continues in the block where the first left off.
        copyRange (scope.startIndex2, scope.blockSize2, scope.blockSize1);
    }
}

} // namespace tracktion_engine
