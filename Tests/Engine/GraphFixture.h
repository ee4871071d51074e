#pragma once

// What the mixing-core tests share: an edit with audio tracks, clips on WAV
// fixtures, and a harness that plays a graph block by block through
// EditGraph::Player::process, as playback and renders do.

#include <gtest/gtest.h>

#include "Engine/audio_files/AudioFileManager.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/playback/EditGraph.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{

class GraphFixture
{
public:
    explicit GraphFixture (int numAudioTracks = 1)
    {
        edit->ensureNumberOfAudioTracks (numAudioTracks);

        // Playback's readers read ahead on the engine's thread, which runs only
        // while something plays: this harness plays players itself.
        engine->getAudioFileManager().keepReadingAhead (this, true);
    }

    ~GraphFixture()
    {
        engine->getAudioFileManager().keepReadingAhead (this, false);
    }

    tracktion_engine::AudioTrack& track (int audioTrackIndex = 0) const
    {
        auto* t = tracktion_engine::getAudioTracks (*edit)[audioTrackIndex];
        jassert (t != nullptr);
        return *t;
    }

    tracktion_engine::WaveAudioClip& addClip (const juce::File& source, double start, double length,
                                              double offset = 0.0, int audioTrackIndex = 0) const
    {
        tracktion_engine::ClipPosition pos { { start, start + length }, offset };
        auto clip = track (audioTrackIndex).insertWaveClip (source.getFileNameWithoutExtension(), source, pos, false);
        jassert (clip != nullptr);
        return *clip;
    }

    juce::File file (const juce::String& name) const    { return files.getChildFile (name); }

    /** Plays the edit from start for numSamples, in calls of samplesPerCall (the player
        splits them into its blocks). */
    static juce::AudioBuffer<float> play (tracktion_engine::EditGraph::Player& player, double start, int numSamples,
                                          int samplesPerCall = 512)
    {
        juce::AudioBuffer<float> out (2, numSamples), block (2, samplesPerCall);
        auto rate = player.getSampleRate();

        for (int done = 0; done < numSamples; done += samplesPerCall)
        {
            auto n = juce::jmin (samplesPerCall, numSamples - done);
            block.setSize (2, n, false, false, true);
            auto t = start + done / rate;
            player.process ({ t, t + n / rate }, block);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, block, ch, 0, n);
        }

        return out;
    }

    /** Builds a graph and plays seconds of it from start, as a render does: in
        calls of the render's length, with several threads the tracks mixed ahead. */
    juce::AudioBuffer<float> render (double start, double seconds, double sampleRate = 48000.0,
                                     const tracktion_engine::EditGraph::Options& options = {},
                                     int blockSize = 512, int numThreads = 1) const
    {
        using Player = tracktion_engine::EditGraph::Player;
        auto graph = tracktion_engine::EditGraph::build (*edit, options);
        graph->createMissingProxies();

        Player player (graph, sampleRate, blockSize);
        player.setRendering (true);

        if (numThreads > 1)
            player.setRenderAhead ({ start, start + seconds }, numThreads);

        player.prepare();
        auto out = play (player, start, (int) std::llround (seconds * sampleRate), blockSize * Player::blocksPerRenderCall);
        player.release();
        return out;
    }

    /** The index of the largest absolute sample of a channel. */
    static int peakIndex (const juce::AudioBuffer<float>& b, int channel = 0)
    {
        auto* d = b.getReadPointer (channel);
        return (int) (std::max_element (d, d + b.getNumSamples(),
                                        [] (float x, float y) { return std::abs (x) < std::abs (y); }) - d);
    }

    TestEngine engine;
    TemporaryFolder files;
    std::unique_ptr<tracktion_engine::Edit> edit = std::make_unique<tracktion_engine::Edit> (
        tracktion_engine::Edit::Options { *engine, {}, tracktion_engine::ProjectItemID (0, 1) });
};

} // namespace voxlane_test
