/*
 * Turns blocks of audio into peak levels in decibels and leaves them in the attached clients until
 * their readers collect them. processBuffer(), processChannels() and clear() all end in
 * addLevels(), which converts the peaks once and offers them to each occupied slot. Attaching and
 * detaching change the slots under clientLock, while the measuring side takes no lock and only
 * announces itself through numActiveReaders. Where both locks are held, clientLock comes first and
 * measurerLock second.
 */
#include "LevelMeasurer.h"

namespace tracktion_engine
{

static constexpr float silenceDb = -100.0f;

//==============================================================================
LevelMeasurer::Client::Client()
{
    reset();
}

LevelMeasurer::Client::~Client()
{
    // Works on a copy, because removeClient() edits measurers and takes clientLock before
    // measurerLock; calling it with measurerLock held would reverse that order and could deadlock.
    juce::Array<LevelMeasurer*> attached;

    {
        const juce::ScopedLock sl (measurerLock);
        attached = measurers;
    }

    for (auto* m : attached)
        m->removeClient (*this);
}

DbTimePair LevelMeasurer::Client::getAndClearAudioLevel (int channel)
{
    if (! juce::isPositiveAndBelow (channel, maxChannels))
        return {};

    DbTimePair result;
    // This is the time of the latest block measured, which can be later than the peak returned
    // with it.
    result.time = times[channel].load();
    result.dB = levels[channel].exchange (silenceDb);
    return result;
}

void LevelMeasurer::Client::reset()
{
    for (int i = 0; i < maxChannels; ++i)
    {
        levels[i] = silenceDb;
        times[i] = 0;
    }
}

void LevelMeasurer::Client::notifyWhenLevelExceeds (float thresholdDb)
{
    // The threshold is stored before arming, so a block that sees the flag compares with the new
    // value.
    notifyThresholdDb = thresholdDb;
    notifyArmed = true;
}

void LevelMeasurer::Client::Notifier::handleAsyncUpdate()
{
    if (client.onLevelExceeded != nullptr)
        client.onLevelExceeded();
}

void LevelMeasurer::Client::updateLevel (int channel, float dB, juce::uint32 time) noexcept
{
    auto previous = levels[channel].load();

    // Only the reader lowers the value, so a failed exchange means a higher level got there first.
    while (dB > previous && ! levels[channel].compare_exchange_weak (previous, dB)) {}

    times[channel] = time;

    // The exchange lets one caller win when several measurers feed this client. With a threshold
    // of -60, a block at -20 dB posts one call, and later blocks post nothing until it is armed
    // again.
    if (notifyArmed.load() && dB > notifyThresholdDb.load() && notifyArmed.exchange (false))
        notifier.triggerAsyncUpdate();
}

//==============================================================================
LevelMeasurer::LevelMeasurer()
{
    for (auto& c : clients)
        c = nullptr;
}

LevelMeasurer::~LevelMeasurer()
{
    // Also drops this measurer from the client's own list, so a client that lives longer won't
    // call into a deleted object.
    for (auto& slot : clients)
        if (auto* c = slot.load())
            removeClient (*c);
}

void LevelMeasurer::addClient (Client& client)
{
    const juce::ScopedLock sl (clientLock);

    for (auto& slot : clients)
        if (slot.load() == &client)
            return;

    for (auto& slot : clients)
    {
        if (slot.load() == nullptr)
        {
            // Reset comes before the slot is filled; the other way round it could wipe a level
            // this measurer had just delivered.
            client.reset();

            {
                const juce::ScopedLock cl (client.measurerLock);
                client.measurers.addIfNotAlreadyThere (this);
            }

            slot = &client;
            return;
        }
    }

    jassertfalse;   // more meters than anyone should need
}

void LevelMeasurer::removeClient (Client& client)
{
    const juce::ScopedLock sl (clientLock);
    bool found = false;

    for (auto& slot : clients)
    {
        if (slot.load() == &client)
        {
            slot = nullptr;
            found = true;
        }
    }

    if (! found)
        return;

    // A block that read the slot before it was cleared may still be writing to the client.
    while (numActiveReaders.load() > 0)
        juce::Thread::yield();

    const juce::ScopedLock cl (client.measurerLock);
    client.measurers.removeFirstMatchingValue (this);
}

int LevelMeasurer::getNumClients() const
{
    int num = 0;

    for (auto& slot : clients)
        if (slot.load() != nullptr)
            ++num;

    return num;
}

//==============================================================================
void LevelMeasurer::processBuffer (const juce::AudioBuffer<float>& buffer, int start, int num) noexcept
{
    const float* channels[maxChannels] = {};
    const auto numChannels = juce::jmin (maxChannels, buffer.getNumChannels());

    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = buffer.getReadPointer (ch, start);

    processChannels (channels, numChannels, num);
}

void LevelMeasurer::processChannels (const float* const* channels, int numChannels, int num) noexcept
{
    float peaks[maxChannels] = {};
    numChannels = juce::jlimit (0, maxChannels, numChannels);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // A null channel or an empty block keeps its peak of 0, which becomes -100 dB.
        if (channels[ch] != nullptr && num > 0)
        {
            auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], num);
            // The larger swing counts whatever its sign: samples between -0.8 and 0.5 give a peak
            // of 0.8.
            peaks[ch] = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
        }
    }

    addLevels (peaks, numChannels);
}

void LevelMeasurer::clear() noexcept
{
    const float silence[maxChannels] = {};
    addLevels (silence, maxChannels);
}

void LevelMeasurer::addLevels (const float* peaks, int numChannels) noexcept
{
    float dB[maxChannels];

    for (int ch = 0; ch < maxChannels; ++ch)
    {
        // The last channel fills the remaining ones, so a mono peak of 0.5 gives about -6 dB on
        // both.
        auto peak = numChannels == 0 ? 0.0f : peaks[juce::jmin (ch, numChannels - 1)];
        dB[ch] = juce::Decibels::gainToDecibels (peak, silenceDb);
    }

    const auto now = juce::Time::getMillisecondCounter();

    // Raised before any slot is read. removeClient() empties the slot and then checks this count,
    // so either it waits for this block or this block finds the slot empty.
    ++numActiveReaders;

    for (auto& slot : clients)
        if (auto* c = slot.load())
            for (int ch = 0; ch < maxChannels; ++ch)
                c->updateLevel (ch, dB[ch], now);

    --numActiveReaders;
}

} // namespace tracktion_engine
