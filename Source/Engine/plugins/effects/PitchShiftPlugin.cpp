/*
 * Feeds the first one or two channels of each block through SoundTouch and writes the shifted
 * result back in place. SoundTouch returns its output in bursts rather than frame for frame, so
 * finished frames collect in a ring buffer, and playing starts only once that holds latencySamples
 * frames. initialise() sizes the buffers, configure() sets up SoundTouch for a channel count, and
 * reset() empties both stores and brings back the opening silence.
 */
#include "PitchShiftPlugin.h"
#include <soundtouch/SoundTouch.h>

namespace tracktion_engine
{

namespace
{
    constexpr int maxPieceFrames = 4096;
}

PitchShiftPlugin::PitchShiftPlugin (PluginCreationInfo info)
    : Plugin (info)
{
    semitones = addParam ("semitones", TRANS("Pitch"), { -24.0f, 24.0f },
                          [] (float v) { return juce::String (v, 2); });
    semitonesValue.referTo (state, "semitones", getUndoManager(), 0.0f);
    semitones->attachToCurrentValue (semitonesValue);

    soundTouch = std::make_unique<soundtouch::SoundTouch>();
    // Needs soundTouch and semitones, so it comes last. It gives the plugin working buffers from
    // the start.
    PitchShiftPlugin::initialise ({});
}

PitchShiftPlugin::~PitchShiftPlugin()
{
    notifyListenersOfDeletion();
    semitones->detachFromCurrentValue();
}

void PitchShiftPlugin::initialise (const PluginInitialisationInfo& info)
{
    sampleRate = info.sampleRate > 0.0 ? info.sampleRate : 44100.0;
    interleaved.assign ((size_t) maxPieceFrames * 2, 0.0f);
    // In frames: 4096 * 4 + 4096 * 2 = 24576, each with room for two floats.
    ringFrames = latencySamples * 4 + maxPieceFrames * 2;
    ring.assign ((size_t) ringFrames * 2, 0.0f);
    numChannelsSet = 0;
    configure (2);
    reset();
}

// Reads sampleRate, so that must be set first. It clears SoundTouch but not the ring, which is why
// callers follow it with reset().
void PitchShiftPlugin::configure (int numChannels)
{
    numChannelsSet = numChannels;
    soundTouch->setSampleRate ((unsigned int) juce::roundToInt (sampleRate));
    soundTouch->setChannels ((unsigned int) numChannels);
    pitchSet = juce::jlimit (-24.0f, 24.0f, semitones->getCurrentValue());
    soundTouch->setPitchSemiTones (pitchSet);
    soundTouch->clear();
}

void PitchShiftPlugin::reset()
{
    soundTouch->clear();
    ringRead = ringCount = 0;
    started = false;
}

void PitchShiftPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    auto block = EffectHelpers::getBlock (rc);

    if (block.getNumSamples() == 0)
        return;

    const int channels = (int) juce::jmin ((size_t) 2, block.getNumChannels());

    // Frames already in the ring were made for the old channel count, so they are discarded and
    // the output is silent until the ring has refilled.
    if (channels != numChannelsSet)
    {
        configure (channels);
        reset();
    }

    auto pitch = juce::jlimit (-24.0f, 24.0f, semitones->getCurrentValue());

    if (pitch != pitchSet)
    {
        // Changed without clearing anything, so the sound carries on across the change.
        pitchSet = pitch;
        soundTouch->setPitchSemiTones (pitch);
    }

    // The scratch buffer holds 4096 frames, so a block of 10000 goes through as 4096, 4096 and
    // 1808.
    for (size_t pieceStart = 0; pieceStart < block.getNumSamples(); pieceStart += maxPieceFrames)
    {
        const int frames = (int) juce::jmin ((size_t) maxPieceFrames, block.getNumSamples() - pieceStart);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* src = block.getChannelPointer ((size_t) ch) + pieceStart;

            for (int i = 0; i < frames; ++i)
                interleaved[(size_t) (i * channels + ch)] = src[i];
        }

        soundTouch->putSamples (interleaved.data(), (unsigned int) frames);

        // Take everything ready into the ring; what doesn't fit is dropped (it can
        // only pile up if SoundTouch ever produced more than it was given).
        for (;;)
        {
            auto space = ringFrames - ringCount;
            auto want = juce::jmin (space, maxPieceFrames);

            if (want <= 0)
                break;

            auto got = (int) soundTouch->receiveSamples (interleaved.data(), (unsigned int) want);

            if (got <= 0)
                break;

            for (int i = 0; i < got; ++i)
            {
                // A frame takes two floats even in mono. With ringRead 24000 and ringCount 1000,
                // the next frame is 25000 % 24576 = 424, at float 848.
                auto pos = (size_t) ((ringRead + ringCount + i) % ringFrames) * 2;

                for (int ch = 0; ch < channels; ++ch)
                    ring[pos + (size_t) ch] = interleaved[(size_t) (i * channels + ch)];
            }

            ringCount += got;
        }

        // With 4000 frames waiting and 512 more arriving, 4512 passes the 4096 mark and this piece
        // is the first to be heard.
        if (! started && ringCount >= latencySamples)
            started = true;

        for (int i = 0; i < frames; ++i)
        {
            // If the ring runs dry later, silence fills the gap and the read position stays put;
            // started remains true, so sound resumes with the next frame to arrive.
            const bool available = started && ringCount > 0;

            for (int ch = 0; ch < channels; ++ch)
                block.getChannelPointer ((size_t) ch)[pieceStart + (size_t) i]
                    = available ? ring[(size_t) ringRead * 2 + (size_t) ch] : 0.0f;

            if (available)
            {
                ringRead = (ringRead + 1) % ringFrames;
                --ringCount;
            }
        }
    }
}

} // namespace tracktion_engine
