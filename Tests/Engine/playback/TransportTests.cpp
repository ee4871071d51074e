#include "Engine/PlaybackFixture.h"

using namespace tracktion_engine;
using namespace voxlane_test;

namespace
{
    struct ChangeCounter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override     { ++changes; }
        int changes = 0;
    };

    /** Position and device time read together, without a block finishing in between. */
    std::pair<double, juce::int64> readPositionAndDeviceTime (const PlaybackFixture& f)
    {
        for (;;)
        {
            auto samples = f.device().getSamplesProcessed();
            auto position = f.transport().getCurrentPosition();

            if (f.device().getSamplesProcessed() == samples)
                return { position, samples };
        }
    }
}

//==============================================================================
TEST (Transport, PlaysFromThePositionAndStopsWhereItWas)
{
    PlaybackFixture f (1);
    f.track (0).insertWaveClip ("tone", f.writeSine ("tone.wav", 8.0), { { 2.0, 8.0 }, 0.0 }, false);

    auto& t = f.transport();
    t.setCurrentPosition (3.0);
    EXPECT_EQ (t.getCurrentPosition(), 3.0);

    // Device time counts from when play() returned: building the playback graph
    // inside play() can take a few blocks on a busy machine, and those blocks
    // are not part of the playing.
    t.play (false);
    const auto startSamples = f.device().getSamplesProcessed();
    ASSERT_TRUE (t.isPlaying());
    EXPECT_EQ (t.getTimeWhenStarted(), 3.0);
    ASSERT_NE (t.getCurrentPlayhead(), nullptr);

    // The clip is heard: its 1 kHz sine at its level, on both sides.
    auto out = f.captureOutput (0.25);
    ASSERT_EQ (out.getNumSamples(), (int) (0.25 * f.rate()));

    for (int ch = 0; ch < 2; ++ch)
    {
        auto tone = measureTone (out, ch, f.rate());
        SCOPED_TRACE (::testing::Message() << "channel " << ch << ": " << tone);
        EXPECT_NEAR (tone.frequency, 1000.0, 8.0);
        EXPECT_NEAR (tone.rms, 0.5 / std::sqrt (2.0), 0.01);
    }

    // The position moves with device time: 3 s plus the device time since play(), give or
    // take the block play() fell into. The message thread looks some time after 0.5 s of
    // device time, later on a busy machine, so the position is at least 3.5 s.
    ASSERT_TRUE (f.device().getSamplesProcessed() < startSamples + (juce::int64) (0.5 * f.rate()));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.device().getSamplesProcessed() >= startSamples + (juce::int64) (0.5 * f.rate()); }));
    auto [position, samples] = readPositionAndDeviceTime (f);
    EXPECT_NEAR (position, 3.0 + (double) (samples - startSamples) / f.rate(), f.blockSeconds());
    EXPECT_GT (position, 3.5 - f.blockSeconds());

    t.stop (false, false);
    EXPECT_FALSE (t.isPlaying());
    const auto stoppedAt = t.getCurrentPosition();
    EXPECT_GT (stoppedAt, 3.5 - f.blockSeconds());

    ASSERT_TRUE (f.waitForDeviceTime (0.1));
    EXPECT_EQ (t.getCurrentPosition(), stoppedAt);
    EXPECT_EQ ((double) t.state["position"], stoppedAt);

    // Stopped, the clip is silent even though play-in-stop keeps the edit running.
    ASSERT_TRUE (f.edit->playInStopEnabled.get());
    auto silence = f.captureOutput (0.1);
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);

    // Playing again goes on from there.
    t.play (false);
    EXPECT_EQ (t.getTimeWhenStarted(), stoppedAt);
    ASSERT_TRUE (f.waitForDeviceTime (0.1));
    EXPECT_GT (t.getCurrentPosition(), stoppedAt);
}

TEST (Transport, JumpsWhilePlayingAndBroadcastsItsChanges)
{
    PlaybackFixture f (1);
    auto& t = f.transport();

    ChangeCounter counter;
    t.addChangeListener (&counter);

    t.play (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.changes == 1; }));
    ASSERT_TRUE (f.waitForDeviceTime (0.1));

    t.setCurrentPosition (20.0);
    EXPECT_EQ (t.getCurrentPosition(), 20.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.changes == 2; }));

    ASSERT_TRUE (f.waitForDeviceTime (0.2));
    EXPECT_TRUE (t.isPlaying());
    EXPECT_GT (t.getCurrentPosition(), 20.15);
    EXPECT_LT (t.getCurrentPosition(), 21.0);

    // While the user drags the play head only the jumps move it.
    t.setUserDragging (true);
    t.setCurrentPosition (40.0);
    ASSERT_TRUE (f.waitForDeviceTime (0.1));
    EXPECT_EQ (t.getCurrentPosition(), 40.0);
    t.setUserDragging (false);
    ASSERT_TRUE (f.waitForDeviceTime (0.1));
    EXPECT_GT (t.getCurrentPosition(), 40.05);

    t.setCurrentPosition (-5.0);
    EXPECT_EQ (t.getCurrentPosition(), 0.0);

    t.stop (false, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.changes >= 4; }));
    t.removeChangeListener (&counter);
}

TEST (Transport, KeepsOneContextAndItsMasterMeterRunsWhileStopped)
{
    PlaybackFixture f (1);
    auto& t = f.transport();

    EXPECT_EQ (t.getCurrentPlaybackContext(), nullptr);
    EXPECT_EQ (t.getCurrentPlayhead(), nullptr);

    auto* context = t.ensureContextAllocated();
    ASSERT_NE (context, nullptr);
    EXPECT_EQ (t.ensureContextAllocated(), context);
    EXPECT_EQ (t.ensureContextAllocated (false), context);
    EXPECT_EQ (t.getCurrentPlaybackContext(), context);
    EXPECT_TRUE (context->midiInputs.isEmpty());
    EXPECT_EQ (context->getAllInputs().size(), f.devices().getNumWaveInDevices());

    // Input 1 (a 300 Hz sine at -6 dB) monitored on the track: heard while stopped, thanks to play-in-stop.
    auto& in = f.input (0);
    in.setTargetTrack (f.track (0), 0, false);
    in.owner.setEndToEnd (true);

    LevelMeasurer::Client master;
    context->masterLevels.addClient (master);
    ASSERT_TRUE (f.waitForDeviceTime (0.1));
    EXPECT_FALSE (t.isPlaying());

    auto level = master.getAndClearAudioLevel (0);
    EXPECT_NEAR (level.dB, -6.02, 0.1);
    EXPECT_NEAR (master.getAndClearAudioLevel (1).dB, -6.02, 0.1);
    EXPECT_EQ (master.getAndClearAudioLevel (0).dB, -100.0f);    // read and cleared

    auto out = f.captureOutput (0.2);
    EXPECT_NEAR (measureTone (out, 0, f.rate()).frequency, PlaybackFixture::inputFrequency (0), 8.0);

    // Without play-in-stop the stopped edit is silent and its meter idle.
    f.edit->playInStopEnabled = false;
    ASSERT_TRUE (f.waitForDeviceTime (0.05));
    master.getAndClearAudioLevel (0);
    ASSERT_TRUE (f.waitForDeviceTime (0.1));
    EXPECT_EQ (master.getAndClearAudioLevel (0).dB, -100.0f);
    out = f.captureOutput (0.1);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);

    // Monitoring off (which restarts the edit's playback): nothing of the input is heard while playing.
    f.edit->playInStopEnabled = true;
    in.owner.setEndToEnd (false);
    t.play (false);
    out = f.captureOutput (0.1);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);

    // A new context when asked for one; the routing is the edit's, so it comes along.
    auto* second = t.ensureContextAllocated (true);
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (t.isPlaying());
    EXPECT_EQ (second->waveInputs[0]->getTargetTracks(), juce::Array<AudioTrack*> (&f.track (0)));

    t.freePlaybackContext();
    EXPECT_EQ (t.getCurrentPlaybackContext(), nullptr);
    EXPECT_FALSE (t.isPlaying());
}

TEST (Transport, OnlyPlayingKeepsTheNullDeviceAwakeAndTheReadAheadRunning)
{
    PlaybackFixture f (1);

    for (int ch = 0; ch < NullAudioIODevice::defaultNumInputChannels; ++ch)
        f.device().setInputSilent (ch);

    // Two seconds of silence before the tone: playing them must not let the device sleep.
    f.track (0).insertWaveClip ("tone", f.writeSine ("tone.wav", 2.0), { { 2.0, 4.0 }, 0.0 }, false);
    auto& t = f.transport();
    auto& readAhead = f.engine->getAudioFileManager().getReadAheadThread();
    t.ensureContextAllocated();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.device().isSleeping(); }, 10000));
    EXPECT_FALSE (readAhead.isThreadRunning());
    EXPECT_FALSE (f.devices().isKeptAwake());

    t.play (false);
    EXPECT_TRUE (readAhead.isThreadRunning());
    EXPECT_TRUE (f.devices().isKeptAwake());
    ASSERT_TRUE (f.waitForDeviceTime (1.6));
    EXPECT_FALSE (f.device().isSleeping());
    EXPECT_GT (t.getCurrentPosition(), 1.5);

    // The tone is read ahead and heard.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return t.getCurrentPosition() > 2.1; }));
    auto out = f.captureOutput (0.3);
    EXPECT_NEAR (measureTone (out, 0, f.rate()).frequency, 1000.0, 8.0);

    t.stop (false, false);
    EXPECT_FALSE (f.devices().isKeptAwake());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! readAhead.isThreadRunning(); }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return f.device().isSleeping(); }, 10000));

    // Playing again reads ahead again.
    t.setCurrentPosition (2.5);
    t.play (false);
    EXPECT_TRUE (readAhead.isThreadRunning());
    out = f.captureOutput (0.3);
    EXPECT_NEAR (measureTone (out, 0, f.rate()).frequency, 1000.0, 8.0);
    t.stop (false, false);
}

TEST (Transport, StopAllTransportsStopsEveryEditOfTheEngine)
{
    PlaybackFixture f (1);
    auto other = f.makeEdit();

    f.transport().play (false);
    other->getTransport().play (false);
    ASSERT_TRUE (other->getTransport().isPlaying());

    TransportControl::stopAllTransports (*f.engine, false, true);

    EXPECT_FALSE (f.transport().isPlaying());
    EXPECT_FALSE (other->getTransport().isPlaying());
    EXPECT_EQ (other->getTransport().getCurrentPlaybackContext(), nullptr);
}

TEST (Transport, StaysSilentWhileItsEditRenders)
{
    PlaybackFixture f (1);
    auto& t = f.transport();
    f.input (0).setTargetTrack (f.track (0), 0, false);
    f.input (0).owner.setEndToEnd (true);
    t.play (false);

    Renderer::Parameters params (*f.edit);
    params.destFile = f.project.getChildFile ("render.wav");
    params.time = { 0.0, 3600.0 };      // still running while the test looks
    auto job = EditRenderJob::getOrCreateRenderJob (*f.engine, params, false, false, false);
    ASSERT_NE (job, nullptr);

    // The render took the playback away; a context made meanwhile exists but stays silent.
    EXPECT_FALSE (t.isPlaying());
    EXPECT_EQ (t.getCurrentPlaybackContext(), nullptr);
    auto* context = t.ensureContextAllocated();
    ASSERT_NE (context, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return context->isSuspended(); }));
    EXPECT_FALSE (context->hasPlayer());

    LevelMeasurer::Client master;
    context->masterLevels.addClient (master);
    auto out = f.captureOutput (0.1);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (master.getAndClearAudioLevel (0).dB, -100.0f);

    t.play (false);
    t.record (false);
    EXPECT_FALSE (t.isPlaying());
    EXPECT_FALSE (t.isRecording());
    EXPECT_EQ (f.ui->warnings, juce::StringArray ({ TransportControl::renderingRefusalMessage,
                                                    TransportControl::renderingRefusalMessage }));

    // Once the render has gone the same context plays again.
    job = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! context->isSuspended(); }, 20000));
    EXPECT_EQ (t.getCurrentPlaybackContext(), context);
    EXPECT_TRUE (context->hasPlayer());
    out = f.captureOutput (0.2);
    EXPECT_NEAR (measureTone (out, 0, f.rate()).frequency, PlaybackFixture::inputFrequency (0), 8.0);
    EXPECT_GT (master.getAndClearAudioLevel (0).dB, -7.0f);

    t.play (false);
    EXPECT_TRUE (t.isPlaying());
}
