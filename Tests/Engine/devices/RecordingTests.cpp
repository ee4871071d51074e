/*
 * These tests drive the transport of a playback fixture whose device feeds a tone to each input,
 * and then check what recording left behind. A typical test arms inputs through the helpers,
 * records for a stretch of device time, stops, and compares the clips, the files on disk, the
 * warnings and the undo history. The helpers fix the order: template and merge mode first, then
 * routing and arming, then position and loop-in before the record call. Later tests hold up the
 * writer thread, make the take folder unwritable, or kill a child process during a take. That
 * child runs the disabled test in this same executable and finds its folder through an environment
 * variable.
 */
#include "Engine/PlaybackFixture.h"
#include "Support/SliceHold.h"
#include "Support/UnwritableFolder.h"

#include <cstdlib>

using namespace tracktion_engine;
using namespace voxlane_test;

namespace
{
    // The program's template: takes go to the project's "Podcast" folder.
    const juce::String podcastTemplate = "%projectdir%\\Podcast\\%edit%_%track%_Take_%take%";

    // Punch recording is switched on with loop-out at the maximum length, so a take starts at
    // loop-in and runs until something stops it. Tests that need other punch settings must change
    // them after this call, or it overwrites them.
    void setUpInputs (PlaybackFixture& f, std::initializer_list<int> inputs, int mergeMode,
                      const juce::String& filenameTemplate = podcastTemplate)
    {
        for (auto i : inputs)
        {
            auto* device = f.devices().getWaveInDevice (i);
            device->setFilenameTemplate (filenameTemplate);
            device->setMergeMode (mergeMode);
        }

        f.routeAndArm (inputs);
        f.edit->recordingPunchInOut = true;
        f.transport().setLoopOut (Edit::maximumLength);
    }

    /** Records from a position for some device time, as the program's record button does. */
    void recordTake (PlaybackFixture& f, double from, double seconds)
    {
        // Position and loop-in are the same, so there is no pre-roll and the clip starts exactly
        // at the given position. The first argument of stop is false to keep the take; true would
        // discard it.
        auto& t = f.transport();
        t.setCurrentPosition (from);
        t.setLoopIn (from);
        t.record (false);
        ASSERT_TRUE (t.isRecording());
        ASSERT_TRUE (f.waitForDeviceTime (seconds));
        t.stop (false, false);
    }

    /** Starts a take from the start of the edit on the first input, as overlay. */
    void startRecordingAtZero (PlaybackFixture& f)
    {
        // The take is still running on return. A failed ASSERT in here leaves only this helper, so
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE to end the test as well.
        setUpInputs (f, { 0 }, InputDevice::overlay);
        auto& t = f.transport();
        t.setCurrentPosition (0.0);
        t.setLoopIn (0.0);
        t.record (false);
        ASSERT_TRUE (t.isRecording());
    }

    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream, which is why it is released here; true makes it delete
        // the stream even if no reader can be made. The result is null for a file that isn't
        // readable as WAV, so callers check it first.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    juce::String relativePath (const juce::File& file, const PlaybackFixture& f)
    {
        // Backslashes become slashes, so one expected string works on every platform.
        return file.getRelativePathFrom (f.project.getFolder()).replaceCharacter ('\\', '/');
    }

    // Set by the parent test just before it starts the child, and read by the child to learn where
    // to record.
    const char* childFolderVariable = "VOXLANE_RECORDING_CHILD_FOLDER";
}

//==============================================================================
TEST (Recording, TakesOfTwoArmedInputsLandOnTheirTracks)
{
    PlaybackFixture f (2);
    f.track (0).setName ("Host");
    f.track (1).setName ("Guest");
    setUpInputs (f, { 0, 1 }, InputDevice::replace);
    // Setting up may leave undo steps behind. With the history emptied here, the check at the end
    // that nothing is left to undo proves that both takes went into a single step.
    f.edit->getUndoManager().clearUndoHistory();

    auto& t = f.transport();
    t.setCurrentPosition (5.0);
    t.setLoopIn (5.0);
    t.record (false);
    ASSERT_TRUE (t.isRecording());
    EXPECT_TRUE (t.isPlaying());

    // The files must exist under these names as soon as recording starts, not only after the stop.
    const juce::File expected[] = { f.project.getChildFile ("Podcast/Show_Host_Take_1.wav"),
                                    f.project.getChildFile ("Podcast/Show_Guest_Take_1.wav") };

    for (int i : { 0, 1 })
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (f.input (i).isRecording());
        EXPECT_EQ (f.input (i).getRecordingFile(), expected[i]);
        EXPECT_TRUE (expected[i].existsAsFile());
        EXPECT_EQ (f.input (i).getPunchInTime(), 5.0);
    }

    // Only inputs 0 and 1 were armed, so a third one must stay idle.
    EXPECT_FALSE (f.input (2).isRecording());
    ASSERT_TRUE (f.waitForDeviceTime (1.0));

    // The live waveform follows the take.
    auto thumbnail = f.engine->getRecordingThumbnailManager().getThumbnailFor (expected[0]);
    EXPECT_EQ (thumbnail->punchInTime, 5.0);
    // The thumbnail is filled while messages are pumped and may lag behind the device, so the test
    // waits for 0.9 s of the 1.0 s recorded instead of checking once.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return thumbnail->getLength() > 0.9; }));

    t.stop (false, false);
    EXPECT_FALSE (t.isRecording());
    EXPECT_FALSE (t.isPlaying());

    for (int i : { 0, 1 })
    {
        SCOPED_TRACE (i);
        EXPECT_FALSE (f.input (i).isRecording());

        auto clips = f.track (i).getClips();
        ASSERT_EQ (clips.size(), 1);
        auto* clip = dynamic_cast<WaveAudioClip*> (clips[0].get());
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (clip->getName(), expected[i].getFileNameWithoutExtension());
        // The clip refers to its file relative to the project folder, for example
        // "Podcast/Show_Host_Take_1.wav".
        EXPECT_EQ (clip->state[IDs::source].toString(), relativePath (expected[i], f));
        EXPECT_NEAR (clip->getPosition().getStart(), 5.0, 1.0e-9);
        EXPECT_NEAR (clip->getPosition().getLength(), 1.0, 0.05);

        auto reader = openWav (expected[i]);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, f.rate());
        EXPECT_EQ ((int) reader->numChannels, 1);
        EXPECT_EQ ((int) reader->bitsPerSample, 24);
        // File and clip must agree to the sample: at 48000 Hz, a clip of 1.0 s needs a file of
        // exactly 48000 samples.
        EXPECT_EQ ((double) reader->lengthInSamples, std::round (clip->getPosition().getLength() * f.rate()));

        auto audio = readWav (expected[i]);
        auto tone = measureTone (audio, 0, f.rate());
        // The expected frequency is that of the input with the same index, which ties each file to
        // its input. The RMS of a sine is its peak divided by the square root of 2, so a changed
        // gain would show up as well.
        EXPECT_NEAR (tone.frequency, PlaybackFixture::inputFrequency (i), 3.0);
        EXPECT_NEAR (tone.rms, PlaybackFixture::inputPeak / std::sqrt (2.0), 0.005);
    }

    // Both takes are one undo step.
    f.edit->undo();
    EXPECT_TRUE (f.track (0).getClips().isEmpty());
    EXPECT_TRUE (f.track (1).getClips().isEmpty());
    EXPECT_FALSE (f.edit->getUndoManager().canUndo());
}

// Two takes are recorded over the same spot. Replace leaves only the second clip, overlay keeps
// both, and an input set to dontRecord doesn't count as armed, so the transport refuses to start.
TEST (Recording, MergeModeDecidesWhatHappensToTheClipsUnderATake)
{
    struct Case
    {
        InputDevice::MergeMode mode;
        int clipsAfterTwoTakes;
    };

    const Case cases[] = { { InputDevice::replace, 1 }, { InputDevice::overlay, 2 }, { InputDevice::dontRecord, 0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (InputDevice::getMergeModeNames()[c.mode]);
        PlaybackFixture f (1);
        f.track (0).setName ("Host");
        setUpInputs (f, { 0 }, c.mode);

        if (c.mode == InputDevice::dontRecord)
        {
            f.transport().record (true);
            EXPECT_FALSE (f.transport().isRecording());
            EXPECT_FALSE (f.transport().isPlaying());
            EXPECT_EQ (f.ui->warnings, juce::StringArray (TransportControl::noInputsArmedMessage));
            // The refusal comes before any file is prepared, so not even the take folder is
            // created.
            EXPECT_FALSE (f.project.getChildFile ("Podcast").exists());
            continue;
        }

        recordTake (f, 5.0, 0.3);
        recordTake (f, 5.0, 0.3);

        auto clips = f.track (0).getClips();
        ASSERT_EQ (clips.size(), c.clipsAfterTwoTakes);
        // The first take's file still exists, so the number in the template moves on to 2, even in
        // replace mode where the first clip is gone.
        EXPECT_EQ (clips.getLast()->getName(), "Show_Host_Take_2");

        for (auto* clip : clips)
            EXPECT_NEAR (clip->getPosition().getStart(), 5.0, 1.0e-9);

        // A replaced take stays on disk.
        EXPECT_TRUE (f.project.getChildFile ("Podcast/Show_Host_Take_1.wav").existsAsFile());
    }
}

TEST (Recording, PunchInAndOutBoundTheTake)
{
    struct Case
    {
        const char* description;
        bool punch;
        double from, loopIn, loopOut, expectedStart;
    };

    // With punch on, playback starts at 4.7 and the 0.3 s up to loop-in are not kept, so the clip
    // covers 5.0 to 5.5. With punch off the loop points are ignored and the clip starts at 2.0,
    // where playback began.
    const Case cases[] =
    {
        { "pre-roll into a punch range", true, 4.7, 5.0, 5.5, 5.0 },
        { "no punch range: from the play position", false, 2.0, 5.0, 5.5, 2.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        PlaybackFixture f (1);
        setUpInputs (f, { 0 }, InputDevice::overlay);
        // Must follow setUpInputs, which turns punch on and moves loop-out to the maximum length.
        f.edit->recordingPunchInOut = c.punch;

        auto& t = f.transport();
        t.setCurrentPosition (c.from);
        t.setLoopIn (c.loopIn);
        t.setLoopOut (c.loopOut);
        t.record (false);
        ASSERT_TRUE (t.isRecording());

        if (c.punch)
        {
            // The recording ends by itself at the loop-out point.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return ! t.isRecording(); }, 5000));
            EXPECT_FALSE (t.isPlaying());
        }
        else
        {
            // Nothing ends this take by itself, so it is stopped after some device time. Its end
            // depends on when the stop arrives, and only its start is compared.
            ASSERT_TRUE (f.waitForDeviceTime (0.5));
            t.stop (false, false);
        }

        auto clips = f.track (0).getClips();
        ASSERT_EQ (clips.size(), 1);
        EXPECT_NEAR (clips[0]->getPosition().getStart(), c.expectedStart, 1.0e-9);

        if (c.punch)
        {
            EXPECT_NEAR (clips[0]->getPosition().getEnd(), c.loopOut, 1.0e-9);
        }
    }
}

TEST (Recording, WhileRecordingRoutingIsRefusedAndADiscardedTakeIsDeleted)
{
    PlaybackFixture f (2);
    setUpInputs (f, { 0 }, InputDevice::replace);
    f.edit->getUndoManager().clearUndoHistory();

    auto& t = f.transport();
    t.setCurrentPosition (1.0);
    t.record (false);
    ASSERT_TRUE (t.isRecording());
    const auto take = f.input (0).getRecordingFile();
    EXPECT_TRUE (take.existsAsFile());

    EXPECT_TRUE (f.input (0).setTargetTrack (f.track (1), 0, false).failed());
    EXPECT_TRUE (f.input (0).clearFromTracks().failed());
    // Input 1 isn't recording itself, but its routing is locked too while the transport records.
    EXPECT_TRUE (f.input (1).setTargetTrack (f.track (1), 0, false).failed());
    EXPECT_EQ (f.ui->warnings, juce::StringArray ({ "Can't change tracks whilst recording is active",
                                                    "Can't change tracks whilst recording is active",
                                                    "Can't change tracks whilst recording is active" }));
    // The refused calls must leave the routing as it was, not half changed.
    EXPECT_EQ (f.input (0).getTargetTracks(), juce::Array<AudioTrack*> (&f.track (0)));
    EXPECT_TRUE (f.input (1).getTargetTracks().isEmpty());

    // Jumps wait for the recording to end.
    t.setCurrentPosition (30.0);
    // The take began at 1.0 and has hardly run, so a position below 2.0 shows that the jump to
    // 30.0 hasn't been carried out.
    EXPECT_LT (t.getCurrentPosition(), 2.0);

    ASSERT_TRUE (f.waitForDeviceTime (0.3));
    // True as the first argument discards the take: its file is deleted, no clip is made and no
    // undo step is added.
    t.stop (true, false);

    EXPECT_FALSE (take.exists());
    EXPECT_TRUE (f.track (0).getClips().isEmpty());
    EXPECT_FALSE (f.edit->getUndoManager().canUndo());
}

TEST (Recording, TakeFilesFollowTheTemplate)
{
    struct Case
    {
        const char* filenameTemplate;
        const char* trackName;
        const char* existingFile;
        const char* expected;
    };

    // Characters that can't be in a file name are dropped, so "A/B: C?" gives "AB C". A ".."
    // folder becomes "_", which keeps the take inside the project, and a relative template starts
    // from the project folder. Without %take% in the template, a clash adds "_2" to the name.
    const Case cases[] =
    {
        { "%projectdir%\\Podcast\\%edit%_%track%_Take_%take%", "Host",      nullptr,                       "Podcast/Show_Host_Take_1.wav" },
        { "%projectdir%\\Podcast\\%edit%_%track%_Take_%take%", "Host",      "Podcast/Show_Host_Take_1.wav", "Podcast/Show_Host_Take_2.wav" },
        { "%projectdir%\\Podcast\\%edit%_%track%_Take_%take%", "A/B: C?",   nullptr,                       "Podcast/Show_AB C_Take_1.wav" },
        { "%projectdir%/Takes/%track%",                        "Host",      nullptr,                       "Takes/Host.wav" },
        { "%projectdir%/Takes/%track%",                        "Host",      "Takes/Host.wav",              "Takes/Host_2.wav" },
        { "%projectdir%\\..\\%track%",                         "Host",      nullptr,                       "_/Host.wav" },
        { "Recordings\\%edit%-%take%",                         "Host",      nullptr,                       "Recordings/Show-1.wav" },
    };

    // One project serves all the cases, so files made for earlier rows are still there for later
    // ones. The first row expects Take_1 and has to come before the row that creates that file.
    PlaybackFixture f (1);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.filenameTemplate + juce::String (" / ") + c.trackName);
        f.track (0).setName (c.trackName);

        if (c.existingFile != nullptr)
        {
            auto existing = f.project.getChildFile (c.existingFile);
            existing.getParentDirectory().createDirectory();
            // The text isn't audio: the mere existence of a file is enough to make its name taken.
            existing.replaceWithText ("taken");
        }

        auto file = WaveInputRecorder::getTakeFile (c.filenameTemplate, *f.edit, f.track (0));
        EXPECT_EQ (relativePath (file, f), juce::String (c.expected));
    }
}

//==============================================================================
// Run by the next test in a child process, which it kills in the middle of a take.
TEST (Recording, AudioThatNeverReachedTheTakeIsReported)
{
    PlaybackFixture f (1);
    ASSERT_NO_FATAL_FAILURE (startRecordingAtZero (f));
    auto& t = f.transport();

    // Hold up the take writer while far more audio arrives than it can queue.
    struct Stall  : public juce::TimeSliceClient
    {
        // Runs on the writer thread and doesn't return while holding is set, so no other client of
        // that thread, the take's writer included, gets a turn.
        int useTimeSlice() override
        {
            while (holding)
                juce::Thread::sleep (5);

            return 100;
        }

        // Atomic because the test's thread clears it while the writer thread is polling it.
        std::atomic<bool> holding { true };
    } stall;

    auto* writerThread = f.context().getTakeWriterThread();
    ASSERT_NE (writerThread, nullptr);
    writerThread->addTimeSliceClient (&stall);
    // At the front of the queue the stall gets the next turn, ahead of the take's own writer.
    writerThread->moveToFrontOfQueue (&stall);

    f.device().setRealTime (false);
    ASSERT_TRUE (f.waitForDeviceTime (12.0, 20000));

    // Let go before the stop, so that the writer can finish the take. The stall is a local object,
    // so it also has to be off the thread's list before it goes out of scope.
    stall.holding = false;
    t.stop (false, false);
    writerThread->removeTimeSliceClient (&stall);

    // In a box: a note beside the pointer goes unseen when the pointer is elsewhere.
    ASSERT_EQ (f.ui->warnings.size(), 1);
    ASSERT_EQ (f.ui->alerts, f.ui->warnings);
    EXPECT_TRUE (f.ui->alerts[0].startsWith ("Part of the recording could not be written to disk and is missing from:"));
    // The take still becomes a clip despite the gap, and the message names that clip so the user
    // can find it.
    EXPECT_TRUE (f.ui->alerts[0].contains (f.track (0).getClips().getFirst()->getName()));
}

TEST (Recording, ATakeThatCannotBeOpenedIsToldInABox)
{
    PlaybackFixture f (2);
    auto takes = f.project.getChildFile ("Podcast");
    // The folder has to exist before it is made unwritable; otherwise the test would be about
    // creating the folder, not the file.
    ASSERT_TRUE (takes.createDirectory());
    setUpInputs (f, { 0, 1 }, InputDevice::overlay);

    ScopedUnwritableFolder unwritable (takes);

    if (! unwritable.isUnwritable())
        GTEST_SKIP() << "no way to make a folder unwritable here";

    auto& t = f.transport();
    t.setCurrentPosition (0.0);
    t.setLoopIn (0.0);
    t.record (false);
    // Both inputs failed to open their files, so there is nothing to record and the transport
    // doesn't stay in record.
    EXPECT_FALSE (t.isRecording());
    t.stop (false, false);

    // One box per input that records nothing, naming its file.
    ASSERT_EQ (f.ui->alerts.size(), 2);
    EXPECT_EQ (f.ui->alerts, f.ui->warnings);

    for (auto& alert : f.ui->alerts)
        EXPECT_TRUE (alert.startsWith ("Couldn't create the file \"" + takes.getFullPathName())) << alert;
}

TEST (Recording, ATakeWriterSlowerThanAnyTimeLimitIsWaitedForAndTheTakeIsWhole)
{
    PlaybackFixture f (1);
    ASSERT_NO_FATAL_FAILURE (startRecordingAtZero (f));

    // The writer thread stays in one slow slice for 6 s after it is told to
    // stop: longer than it was ever given.
    auto* writerThread = f.context().getTakeWriterThread();
    ASSERT_NE (writerThread, nullptr);
    // The hold occupies the writer thread, so the second of audio recorded next can only be
    // written once it lets go.
    SliceHold hold (*writerThread, 6000);
    ASSERT_TRUE (hold.isHolding());
    ASSERT_TRUE (f.waitForDeviceTime (1.0));

    // Freeing the context ends the take without a call to stop. It has to block until the writer
    // is done; the time is read right after it returns, and must not be earlier than the moment
    // the hold let go.
    f.transport().freePlaybackContext();
    const auto freedAt = juce::Time::getMillisecondCounterHiRes();

    EXPECT_TRUE (hold.finishedItsSlice()) << "the writer thread was cut off";
    EXPECT_GE (freedAt, hold.getLetGoTime());

    auto clips = f.track (0).getClips();
    ASSERT_EQ (clips.size(), 1);
    auto* clip = dynamic_cast<WaveAudioClip*> (clips[0].get());
    ASSERT_NE (clip, nullptr);
    EXPECT_GE (clip->getPosition().getLength(), 1.0);

    auto reader = openWav (clip->getCurrentSourceFile());
    ASSERT_NE (reader, nullptr);
    // Equal lengths show that the audio queued during the hold reached the file too.
    EXPECT_EQ ((double) reader->lengthInSamples, std::round (clip->getPosition().getLength() * f.rate()));
}

// Not a test by itself: ATakeSurvivesTheRecorderBeingKilled starts it in a second process. The
// DISABLED_ prefix keeps it out of normal runs, and it skips itself when the folder variable isn't
// set.
TEST (RecordingChild, DISABLED_RecordsUntilKilled)
{
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable (childFolderVariable, {}));

    if (folder == juce::File())
        GTEST_SKIP();

    PlaybackFixture f (1);
    // A full path without any variables, so the take is simply "take.wav" in the parent's folder.
    setUpInputs (f, { 0 }, InputDevice::overlay, folder.getChildFile ("take").getFullPathName());
    f.transport().setCurrentPosition (0.0);
    f.transport().setLoopIn (0.0);
    f.transport().record (false);
    ASSERT_TRUE (f.transport().isRecording());

    auto* recorder = f.input (0).getRecorder();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder->getNumSamplesRecorded() >= (juce::int64) (2.5 * f.rate()); }, 20000));
    // Written only once 2.5 s are recorded (120000 samples at 48000 Hz), because the parent kills
    // this process as soon as it sees the file. replaceWithText moves a finished temporary file
    // into place, so the parent can't read half a path.
    folder.getChildFile ("recording").replaceWithText (recorder->file.getFullPathName());

    // Keeps recording until the kill. The limit makes the process end by itself if the parent is
    // gone.
    pumpMessagesFor (60000);
}

TEST (Recording, ATakeSurvivesTheRecorderBeingKilled)
{
    TemporaryFolder folder;
    ::setenv (childFolderVariable, folder.getFolder().getFullPathName().toRawUTF8(), 1);

    // The child inherits the environment at its start, so the variable is set before that and
    // removed right after, to keep it from later tests.
    juce::ChildProcess child;
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // The 0 asks for none of the child's output, so there is no pipe that could fill up unread and
    // block it.
    ASSERT_TRUE (child.start (juce::StringArray { exe, "--gtest_filter=RecordingChild.DISABLED_RecordsUntilKilled",
                                                 "--gtest_also_run_disabled_tests" }, 0));
    ::unsetenv (childFolderVariable);

    auto marker = folder.getChildFile ("recording");
    // The wait also ends when the child exits early, so a failed start doesn't cost the full
    // minute. The marker is checked again below to tell the two outcomes apart.
    const bool recording = pumpMessagesUntil ([&] { return marker.existsAsFile() || ! child.isRunning(); }, 60000);

    // No chance to close the file: the process just stops.
    child.kill();
    child.waitForProcessToFinish (10000);
    ASSERT_TRUE (recording && marker.existsAsFile()) << "the child never got to record";

    const auto take = juce::File (marker.loadFileAsString());
    EXPECT_EQ (take, folder.getChildFile ("take.wav"));

    double rate = 0.0;
    auto audio = readWav (take, &rate);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (audio.getNumChannels(), 1);

    // 2.5 s were queued when it died; the header is brought up to date every second.
    EXPECT_GE (audio.getNumSamples(), (int) (1.4 * rate));
    // At 48000 Hz the bounds are 67200 and 480000 samples. A header up to 1 s old leaves about 1.5
    // s of the 2.5 s readable, and 1.4 s allows a little slack. The upper bound catches a header
    // with a senseless length.
    EXPECT_LE (audio.getNumSamples(), (int) (10.0 * rate));

    auto tone = measureTone (audio, 0, rate);
    EXPECT_NEAR (tone.frequency, PlaybackFixture::inputFrequency (0), 3.0);
    EXPECT_NEAR (tone.rms, PlaybackFixture::inputPeak / std::sqrt (2.0), 0.005);
}
