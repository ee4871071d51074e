// Offline renders: what ends up in the file (ranges, tracks, clips, master
// chain, mono, formats), and how jobs behave (sharing, cancelling, ordering,
// failures leaving the destination alone).

#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/render/EditRenderJob.h"
#include "Engine/plugins/PluginCache.h"
#include "Engine/plugins/PluginList.h"
#include "Engine/plugins/PluginManager.h"
#include "Engine/render/RenderManager.h"
#include "Engine/render/RenderOptions.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/ToneSpectrum.h"
#include "Support/UnwritableFolder.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{
namespace
{

using namespace tracktion_engine;

constexpr double rate = 48000.0;

/** What a probe and the copies renders make of it share: a render plays a copy
    of the edit's plugin, which finds its original's counters here by its id. */
struct ProbeCounters
{
    // inside goes up on entry to applyToBuffer and down on leaving it, so a value above 1 means
    // two threads are in there together. blocks adds up over every render of the probe, while
    // block positions are counted by each copy for itself.
    std::atomic<int> inside { 0 }, blocks { 0 }, delayMs { 0 };
    // -1 matches no block, because positions start at 0, and so it stands for no hold being armed.
    std::atomic<int> holdAtBlock { -1 };     // counted per render; one hold
    std::atomic<int> timesHeld { 0 };        // renders held in their first block
    std::atomic<bool> overlapped { false }, holdInDeinitialise { false }, holdEveryRender { false };
    // held and released reset themselves, so one signal lets exactly one wait through. gate is a
    // manual-reset event: one signal frees every render waiting at it, and it stays open until
    // reset() is called.
    juce::WaitableEvent held, released, gate { true };

    /** The counters of a new probe, or of the original of a copy. */
    static std::shared_ptr<ProbeCounters> forPlugin (const PluginCreationInfo& info)
    {
        static std::mutex lock;
        // Weak pointers, so the map doesn't keep counters alive: they go with the last probe that
        // shares them, and an expired entry is replaced the next time its id is asked for.
        static std::map<EditItemID, std::weak_ptr<ProbeCounters>> byID;

        // One map serves every probe in the process, so looking up an entry and replacing it have
        // to happen under the same lock.
        const std::lock_guard<std::mutex> sl (lock);
        auto& entry = byID[EditItemID::fromID (info.state)];
        // A new probe never takes over what is stored under its id. Ids can repeat from one test's
        // edit to the next, and it would otherwise start with the earlier probe's counts.
        auto counters = info.isNewPlugin ? nullptr : entry.lock();

        if (counters == nullptr)
        {
            counters = std::make_shared<ProbeCounters>();
            entry = counters;
        }

        return counters;
    }
};

/** Counts the blocks it is given (over every render of it) and notices two
    threads inside applyToBuffer at once; can be slowed down to keep a render
    running, hold the thread that renders a given block, or that deinitialises
    it, or hold every render in its first block, until the test lets go. */
class RenderProbePlugin  : public Plugin
{
public:
    // counters must be set before the public references further down, which bind to its contents.
    // Members are initialised in the order they are declared, so counters has to stay above them.
    explicit RenderProbePlugin (PluginCreationInfo info)
        : Plugin (info), counters (ProbeCounters::forPlugin (info)) {}

    // Called here, and not left to a base class, so that listeners hear of it while the object is
    // still a complete RenderProbePlugin.
    ~RenderProbePlugin() override     { notifyListenersOfDeletion(); }

    // The name the type is created by: addProbeTo() passes it to the plugin cache, and
    // getPluginType() has to return the same string.
    static constexpr const char* xmlTypeName = "renderprobe";

    juce::String getSelectableDescription() override    { return getName(); }
    juce::String getPluginType() override               { return xmlTypeName; }
    juce::String getName() const override               { return "Render Probe"; }

    // The audio passes through untouched, so a probe in a chain changes the timing of a render but
    // not its samples. Holds and delays happen between the two changes to inside, so a thread that
    // is waiting here still counts as being in here.
    void applyToBuffer (const PluginRenderContext&) override
    {
        // The increment and the test are one atomic step. Reading inside separately afterwards
        // could miss a thread that came and went in between.
        if (++inside > 1)
            overlapped = true;

        ++blocks;
        // The position within this copy's own render, starting at 0 for each, unlike blocks, which
        // carries on from one render to the next.
        const int block = ownBlocks++;

        if (block == 0 && holdEveryRender)
        {
            // Counted before the wait, so a test can poll timesHeld to learn how many renders are
            // standing here at the same moment.
            ++timesHeld;
            held.signal();
            counters->gate.wait (30000);
        }

        if (block == holdAtBlock.load())
        {
            // Disarmed before waiting, so another render that reaches the same position while this
            // one is held goes straight on.
            holdAtBlock = -1;
            hold();
        }

        if (auto ms = delayMs.load())
            juce::Thread::sleep (ms);

        --inside;
    }

    void deinitialise() override
    {
        // exchange() takes the flag and clears it in one step, so a single deinitialise is held
        // for each time a test sets it.
        if (holdInDeinitialise.exchange (false))
            hold();
    }

    /** True once a thread is held (within the time given). */
    bool waitUntilHeld (int timeoutMs = 10000)     { return held.wait (timeoutMs); }

    /** Lets the held thread go, and every render held in its first block. */
    void letGo()                                    { counters->released.signal(); counters->gate.signal(); }

    /** Holds every render in its first block until letGo(). */
    void holdEveryRenderAtItsStart()                { counters->gate.reset(); holdEveryRender = true; }

private:
    // Shared between the original and its copies: whichever goes last frees the counters, and a
    // copy can still count after the original has been deleted.
    std::shared_ptr<ProbeCounters> counters;
    // Not shared through the counters, because it has to start from 0 in every copy.
    int ownBlocks = 0;

public:
    // These references let a test write probe.blocks or probe.delayMs on the plugin in its edit
    // while really reading and setting what the copies use.
    std::atomic<int>& inside { counters->inside };
    std::atomic<int>& blocks { counters->blocks };
    std::atomic<int>& delayMs { counters->delayMs };
    std::atomic<int>& holdAtBlock { counters->holdAtBlock };
    std::atomic<bool>& overlapped { counters->overlapped };
    std::atomic<bool>& holdInDeinitialise { counters->holdInDeinitialise };
    std::atomic<bool>& holdEveryRender { counters->holdEveryRender };
    std::atomic<int>& timesHeld { counters->timesHeld };

private:
    juce::WaitableEvent& held { counters->held };

    // Reports that the thread has arrived, then waits to be let go. released remembers a signal
    // nobody was waiting for, so a letGo() that comes too early lets the next hold pass at once.
    void hold()
    {
        held.signal();

        // Bounded, so a failing test can't hang the rest.
        counters->released.wait (30000);
    }
};

/** Sets how many threads renders mix on while it lives. */
struct ScopedRenderThreads
{
    explicit ScopedRenderThreads (int n)     { EditRenderJob::setNumRenderThreads (n); }
    // Sets 0 and not the value that was there before, so one of these inside the scope of another
    // would undo the outer one's setting too.
    ~ScopedRenderThreads()                   { EditRenderJob::setNumRenderThreads (0); }
};

/** Records what a job tells its listeners, and what the file held at the end. */
struct RecordingListener  : public RenderManager::Job::Listener
{
    // With a shared log, several listeners write into one list, and the order of its entries shows
    // how their jobs interleaved.
    explicit RecordingListener (juce::StringArray* sharedLog = nullptr, juce::String tag = {})
        : log (sharedLog), name (std::move (tag)) {}

    void jobStarted (RenderManager::Job&) override
    {
        ++numStarted;

        if (log != nullptr)
            log->add ("start " + name);
    }

    // Takes down the state at the moment of the call, not later: the thread it arrives on and how
    // much of the file can be read by then.
    void jobFinished (RenderManager::Job& job, bool ok) override
    {
        ++numFinished;
        completedOk = ok;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        framesReadableAtEnd = readWav (job.destFile).getNumSamples();

        if (log != nullptr)
            log->add ("end " + name);

        // The listener lives on a test's stack or in its containers, and the job may outlive it.
        // Leaving here means the job holds no pointer to it after its one ending.
        job.removeListener (this);
    }

    juce::StringArray* log;
    juce::String name;
    // framesReadableAtEnd stays at -1 until an end is heard, which keeps "never finished" apart
    // from "finished with an empty file".
    int numStarted = 0, numFinished = 0, framesReadableAtEnd = -1;
    bool completedOk = false, onMessageThread = false;
};

/** Deterministic noise, so any misplaced sample shows. */
juce::AudioBuffer<float> makeNoise (int numChannels, double seconds, int seed, float level = 0.4f)
{
    // The same seed gives the same samples, so a test can build its expected result from the
    // buffer it wrote to the source file.
    juce::Random random (seed);
    juce::AudioBuffer<float> b (numChannels, (int) std::llround (seconds * rate));

    // The channels are filled one after the other from a single random sequence, so they differ
    // from each other. nextFloat() gives 0 up to but not including 1, which becomes -level to
    // level: 0.75 at a level of 0.4 gives 0.4 * 0.5 = 0.2.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));

    return b;
}

// Rounds to the nearest frame, where a plain cast would drop one whenever the product falls just
// short of a whole number. 1.23457 s is 59259.36 frames and gives 59259.
int frames (double seconds)    { return (int) std::llround (seconds * rate); }

/** Adds a clip of source (at the render rate) to a stereo buffer starting at the frame of renderStart. */
void addClipTo (juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& source,
                double clipStart, double clipEnd, double offset, double renderStart = 0.0)
{
    // Both times are rounded before they are subtracted, so clips sit on the same frame grid
    // whatever the render's start. A clip at 2.0 s in a render from 1.0 s begins at 96000 - 48000
    // = 48000. The result is negative when the clip starts before the render.
    const int first = frames (clipStart) - frames (renderStart);
    const int count = frames (clipEnd) - frames (clipStart);

    // out needs two channels, and source needs enough frames for the offset plus the clip's
    // length. Frames outside out are skipped, a mono source feeds both sides, and samples are
    // added, so the caller clears out first and overlapping clips sum.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < count; ++i)
            if (juce::isPositiveAndBelow (first + i, out.getNumSamples()))
                out.addSample (ch, first + i, source.getSample (juce::jmin (ch, source.getNumChannels() - 1),
                                                                frames (offset) + i));
}

juce::MemoryBlock fileBytes (const juce::File& f)
{
    // Stays empty if the file can't be read, and two empty blocks compare equal, so tests check
    // separately that there is real content.
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return bytes;
}

class RenderTest  : public ::testing::Test
{
protected:
    RenderTest()
    {
        // The probe type is registered before anything creates one. Renders rely on it too,
        // because they build their copy of the plugin from its stored type.
        engine->getPluginManager().createBuiltInType<RenderProbePlugin>();
        // The project item ID given here is also the key under which trackRender() looks for
        // stored user settings.
        edit = std::make_unique<Edit> (Edit::Options { *engine, {}, ProjectItemID (0, 1) });
    }

    ~RenderTest() override
    {
        edit.reset();
    }

    AudioTrack& addTrack()
    {
        // Counts the tracks already there, so it doesn't matter how many the edit starts with: one
        // more is asked for, and the last one is the new one.
        edit->ensureNumberOfAudioTracks (getAudioTracks (*edit).size() + 1);
        return *getAudioTracks (*edit).getLast();
    }

    Clip& addClip (AudioTrack& track, const juce::File& source, double start, double end, double offset = 0.0)
    {
        // offset is where in the source the clip begins to play: a clip from 0.5 to 1.5 s with an
        // offset of 0.25 plays the source from 0.25 to 1.25 s.
        auto clip = track.insertWaveClip (source.getFileNameWithoutExtension(), source,
                                          { { start, end }, offset }, false);
        jassert (clip != nullptr);
        return *clip;
    }

    juce::File writeSource (const juce::String& name, const juce::AudioBuffer<float>& content)
    {
        // Written at the render rate, so no rate conversion comes between the buffer and the
        // render it is compared with.
        return writeBufferWav (folder.getChildFile ("sources/" + name + ".wav"), content, rate, 32);
    }

    RenderProbePlugin& addProbe (AudioTrack& track)
    {
        return addProbeTo (*track.pluginList);
    }

    /** Two seconds of a constant level on the track, behind a probe that holds
        every render in its first block: nothing finishes while others ask for renders. */
    RenderProbePlugin& addHeldSource (AudioTrack& track)
    {
        auto& probe = addProbe (track);
        // The gate has to be closed before the first render is asked for, otherwise that render
        // could run through its first block and finish.
        probe.holdEveryRenderAtItsStart();
        WavSpec wavFormat;
        wavFormat.lengthSeconds = 2.0;
        addClip (track, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavFormat, 0.5f), 0.0, 2.0);
        return probe;
    }

    RenderProbePlugin& addProbeTo (PluginList& list)
    {
        auto plugin = edit->getPluginCache().createNewPlugin (RenderProbePlugin::xmlTypeName, {});
        // Inserted at the head of the list, so it comes before whatever is already in the chain.
        // The list keeps the plugin alive after the local pointer goes, which is what makes the
        // returned reference usable.
        list.insertPlugin (plugin, 0, nullptr);
        return *dynamic_cast<RenderProbePlugin*> (plugin.get());
    }

    /** Starts an export to dest, drops the last reference to its job while the
        probe holds a block, lets the probe go and waits for the job to end; the
        listener has heard it all by then. */
    void exportAndDropWhileHeld (RenderProbePlugin& probe, const juce::File& dest, RecordingListener& listener)
    {
        // The caller arms the probe beforehand. The assertions here only leave this function, so
        // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        auto job = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (dest), false, false, false);
        ASSERT_TRUE (job != nullptr);
        job->addListener (&listener);

        // The start has to be heard before the reference goes, so that it can't be confused with a
        // job that was dropped before it ever ran.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.numStarted > 0; }, 10000));
        ASSERT_TRUE (probe.waitUntilHeld());
        // Dropped while the render's thread stands still in a known block, which fixes the point
        // in the render at which the job is told to stop.
        job = nullptr;
        probe.letGo();

        ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.numFinished > 0; }, 10000));
    }

    /** A mix of the edit, the way the export does it. */
    Renderer::Parameters generalExport (const juce::File& dest, int bitDepth = 32, int sampleRate = 48000)
    {
        auto options = RenderOptions::forGeneralExporter (*edit);
        options->setFilename (dest.getFullPathName(), false);
        options->setFormat (RenderOptions::wav);
        options->setSampleRate (sampleRate);
        options->setBitDepth (bitDepth);
        auto params = options->getRenderParameters (*edit, nullptr, {});
        params.category = 0;
        return params;
    }

    /** One track alone, the way the per-track export does it. */
    Renderer::Parameters trackRender (const Track& track, const juce::File& dest, bool stereo = true)
    {
        RenderOptions options (*engine);
        options.setToDefault();
        options.type = RenderOptions::track;
        // Loaded before the setters below, so that stored settings can't decide the format under
        // test: the rate, channels and bit depth set afterwards win.
        options.loadFromUserSettings (edit->getProjectItemID().toString());
        options.tracks.add (track.itemID);
        options.addRenderOptions = RenderOptions::nothing;
        options.updateDefaultFilename (edit.get());
        options.getHash();
        // Comes after updateDefaultFilename(), so the test's own destination replaces the default
        // one.
        options.setFilename (dest.getFullPathName(), false);
        options.setSampleRate (48000);
        options.setStereo (stereo);
        options.setBitDepth (32);
        auto params = options.getRenderParameters (*edit, nullptr, {});
        params.category = 0;
        return params;
    }

    /** Just these clips, the way clip combining does it. */
    Renderer::Parameters clipRender (juce::Array<Clip*> clips, const juce::File& dest)
    {
        auto options = RenderOptions::forClipRender (clips, false);
        options->updateDefaultFilename (edit.get());
        options->setFilename (dest.getFullPathName(), false);
        auto params = options->getRenderParameters (*edit, nullptr, {});
        // Set on the finished parameters and not on the options, so the result can be compared
        // frame by frame with sources made at 48 kHz.
        params.sampleRateForAudio = 48000;
        params.bitDepth = 32;
        return params;
    }

    RecordingListener renderAndWait (const Renderer::Parameters& params)
    {
        // Returned by value. Without a job it comes back untouched, with numFinished at 0, while a
        // render that ran and failed has numFinished at 1 and completedOk false.
        RecordingListener listener;
        auto job = EditRenderJob::getOrCreateRenderJob (*engine, params, false, false, false);

        if (job == nullptr)
            return listener;

        // Adding the listener after the job was created loses nothing: ends are delivered on the
        // message thread, which is this one, and it isn't pumped until the next line.
        job->addListener (&listener);
        pumpMessagesUntil ([&] { return listener.numFinished > 0; }, 30000);
        // After a timeout the job still points at this local listener, so it has to be taken off
        // before the function returns. After a normal end it has already removed itself.
        job->removeListener (&listener);
        return listener;
    }

    juce::AudioBuffer<float> render (const Renderer::Parameters& params)
    {
        auto outcome = renderAndWait (params);
        // An EXPECT, because a function that returns a value can't use ASSERT. The file is read
        // even after a failure, and the caller's length checks then fail as well.
        EXPECT_TRUE (outcome.completedOk) << params.destFile.getFullPathName();
        return readWav (params.destFile);
    }

    // The order matters: members are destroyed from the last to the first, so the edit goes before
    // the folder that holds its sources, and the engine goes last.
    TestEngine engine;
    TemporaryFolder folder;
    std::unique_ptr<Edit> edit;
};

//==============================================================================
TEST_F (RenderTest, GeneralExportOfTwoTracksIsExactlyTheSumOfTheirTrackRenders)
{
    auto& a = addTrack();
    auto& b = addTrack();
    addClip (a, writeSource ("a", makeNoise (1, 1.5, 1)), 0.5, 1.5, 0.25);
    addClip (b, writeSource ("b", makeNoise (2, 1.5, 2)), 1.0, 2.2);

    // With any other master gain the mix would be scaled while the track renders are not, and the
    // exact comparison below could not hold.
    auto [masterLeft, masterRight] = edit->getMasterVolumePlugin()->getChannelGains();
    ASSERT_EQ (1.0f, masterLeft);
    ASSERT_EQ (1.0f, masterRight);

    auto mix = render (generalExport (folder.getChildFile ("mix.wav")));
    auto aAlone = render (trackRender (a, folder.getChildFile ("a.wav")));
    auto bAlone = render (trackRender (b, folder.getChildFile ("b.wav")));

    ASSERT_EQ (2, mix.getNumChannels());
    // Every render covers the whole edit, which ends with the later clip at 2.2 s: 105600 frames.
    ASSERT_EQ (frames (2.2), mix.getNumSamples());
    ASSERT_EQ (mix.getNumSamples(), aAlone.getNumSamples());
    ASSERT_EQ (mix.getNumSamples(), bAlone.getNumSamples());

    // Counted and checked once at the end, so a broken render gives one number and not a failure
    // for each of its samples.
    int mismatches = 0;

    // Compared for exact equality: the mix is expected to be the same single float addition as the
    // one done here.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            if (mix.getSample (ch, i) != aAlone.getSample (ch, i) + bAlone.getSample (ch, i))
                ++mismatches;

    EXPECT_EQ (0, mismatches);
    // Silence in all three files would also add up. Both clips sound between 1.0 and 1.5 s, so the
    // mix has to have some level there.
    EXPECT_GT (mix.getMagnitude (frames (1.0), frames (0.5)), 0.1f);
}

TEST_F (RenderTest, TrackRenderCoversTheWholeEditWithOnlyThatTrack)
{
    auto& a = addTrack();
    auto& b = addTrack();
    auto aSource = makeNoise (1, 1.5, 3);
    addClip (a, writeSource ("a", aSource), 0.5, 1.5, 0.25);
    // The other track runs to 3.0 s, well past the end of the clip under test, so the render can
    // only have the right length if it follows the edit and not its own track.
    addClip (b, writeSource ("b", makeNoise (2, 3.0, 4)), 1.0, 3.0);

    auto aAlone = render (trackRender (a, folder.getChildFile ("a.wav")));

    juce::AudioBuffer<float> expected (2, frames (3.0));
    expected.clear();
    // Only the first track goes into the expected audio, so anything of the second that leaked in
    // shows as a difference from 1.0 s on.
    addClipTo (expected, aSource, 0.5, 1.5, 0.25);

    ASSERT_EQ (2, aAlone.getNumChannels());
    ASSERT_EQ (expected.getNumSamples(), aAlone.getNumSamples());
    EXPECT_LT (maxDifference (expected, aAlone), 1.0e-5f);
}

TEST_F (RenderTest, ClipRenderCoversItsClipsSpanWithOnlyThoseClips)
{
    auto& a = addTrack();
    auto& b = addTrack();
    auto aSource = makeNoise (1, 2.0, 5);
    auto bSource = makeNoise (2, 2.0, 6);
    auto aFile = writeSource ("a", aSource);
    addClip (a, aFile, 0.5, 1.5);                       // overlaps the span, not rendered
    // Plays the source from 0.5 to 1.0 s and overlaps the clip on the other track between 2.0 and
    // 2.2 s, so the render has to mix the two as well as place them.
    auto& a2 = addClip (a, aFile, 2.0, 2.5, 0.5);
    auto& b1 = addClip (b, writeSource ("b", bSource), 1.0, 2.2);
    addClip (b, writeSource ("late", makeNoise (1, 1.0, 7)), 2.6, 3.0);   // after the span

    auto rendered = render (clipRender ({ &b1, &a2 }, folder.getChildFile ("clips.wav")));

    // From the start of the earliest clip to the end of the latest, 1.0 to 2.5 s: 120000 - 48000 =
    // 72000 frames.
    juce::AudioBuffer<float> expected (2, frames (2.5) - frames (1.0));
    expected.clear();
    // The last argument is the start of the render: the first clip lands on frame 0 and the
    // second, at 2.0 s, on frame 48000.
    addClipTo (expected, bSource, 1.0, 2.2, 0.0, 1.0);
    addClipTo (expected, aSource, 2.0, 2.5, 0.5, 1.0);

    ASSERT_EQ (2, rendered.getNumChannels());
    ASSERT_EQ (expected.getNumSamples(), rendered.getNumSamples());
    EXPECT_LT (maxDifference (expected, rendered), 1.0e-5f);
}

TEST_F (RenderTest, MonoRenderIsTheMeanOfLeftAndRight)
{
    auto& t = addTrack();
    auto source = makeNoise (2, 1.0, 8);
    addClip (t, writeSource ("stereo", source), 0.0, 1.0);

    auto stereo = render (trackRender (t, folder.getChildFile ("stereo.wav"), true));
    auto mono = render (trackRender (t, folder.getChildFile ("mono.wav"), false));

    ASSERT_EQ (2, stereo.getNumChannels());
    ASSERT_EQ (1, mono.getNumChannels());
    ASSERT_EQ (stereo.getNumSamples(), mono.getNumSamples());

    int mismatches = 0;

    // Halving a float is exact at these levels, so the mean can be compared for equality without a
    // tolerance.
    for (int i = 0; i < mono.getNumSamples(); ++i)
        if (mono.getSample (0, i) != (stereo.getSample (0, i) + stereo.getSample (1, i)) * 0.5f)
            ++mismatches;

    EXPECT_EQ (0, mismatches);
    // Shows that left and right really differ. With equal channels, a render that simply took one
    // of them would pass the loop above.
    EXPECT_GT (std::abs (stereo.getSample (0, 100) - stereo.getSample (1, 100)), 0.0f);
}

TEST_F (RenderTest, FileHeaderAndLengthFollowBitDepthAndRate)
{
    struct Case { int bitDepth; int sampleRate; };
    const Case cases[] = { { 16, 44100 }, { 16, 48000 }, { 16, 96000 },
                           { 24, 44100 }, { 24, 48000 }, { 24, 96000 } };

    // Falls between two frames at every rate in the table, so it tests the rounding both ways:
    // 54444.54 becomes 54445 at 44.1 kHz, and 59259.36 becomes 59259 at 48 kHz.
    const double editLength = 1.23457;
    auto& t = addTrack();
    WavSpec wavSpec;
    wavSpec.lengthSeconds = 2.0;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, editLength);

    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.bitDepth) + " bit, " + juce::String (c.sampleRate) + " Hz");
        auto dest = folder.getChildFile ("out_" + juce::String (c.bitDepth) + "_" + juce::String (c.sampleRate) + ".wav");
        ASSERT_TRUE (renderAndWait (generalExport (dest, c.bitDepth, c.sampleRate)).completedOk);

        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and passing true has the stream deleted if no
        // reader can be made for it.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (dest.createInputStream().release(), true));
        ASSERT_NE (nullptr, reader);
        EXPECT_EQ ((double) c.sampleRate, reader->sampleRate);
        EXPECT_EQ ((unsigned int) c.bitDepth, reader->bitsPerSample);
        EXPECT_FALSE (reader->usesFloatingPointData);
        EXPECT_EQ (2u, reader->numChannels);
        EXPECT_EQ (std::llround (editLength * c.sampleRate), reader->lengthInSamples);

        juce::AudioBuffer<float> middle (2, 16);
        // Sixteen frames from the middle of the file, well away from the ends. The check on the
        // second channel also shows that it was filled and not just declared in the header.
        reader->read (&middle, 0, 16, reader->lengthInSamples / 2, true, true);
        EXPECT_NEAR (0.5f, middle.getSample (1, 0), 0.01f);
    }
}

/** Both ways an export converts: the whole mix once, when the sources share a
    rate, or each source on its way in, when another one (silent, on a second
    track) is at the export's rate. */
const struct { const char* name; bool severalRates; } conversionPaths[] =
{
    { "sources at one rate", false },
    { "sources at several rates", true },
};

TEST_F (RenderTest, AnExportAtAnotherRateKeepsTonesCleanAndAtTheirLevel)
{
    // A tone exported at the other of the two common rates: no image, no alias
    // within 100 dB of it, its level kept up to 18 kHz.
    auto& t = addTrack();
    auto& other = addTrack();
    // Numbers the files over both conversion paths, so each case reads a source and writes an
    // output of its own. It only goes up when the output is named, so the tone, the silence and
    // the output of a case share a number.
    int i = 0;

    for (auto& path : conversionPaths)
    {
        for (auto& c : toneConversionCases)
        {
            SCOPED_TRACE (::testing::Message() << path.name << ", " << c.frequency << " Hz, "
                                               << c.sourceRate << " Hz to " << c.outputRate << " Hz");
            auto source = writeSineWav (folder.getChildFile ("sources/tone" + juce::String (i) + ".wav"), { c.sourceRate, 1, 32, 1.2 },
                                        c.frequency, 0.5f);
            auto& clip = addClip (t, source, 0.0, 1.2);

            if (path.severalRates)
                addClip (other, writeConstantWav (folder.getChildFile ("sources/silence" + juce::String (i) + ".wav"),
                                                  { c.outputRate, 1, 32, 1.2 }, 0.0f), 0.0, 1.2);

            auto out = render (generalExport (folder.getChildFile ("tone" + juce::String (i++) + ".wav"), 32, (int) c.outputRate));
            // The track is used again by the next case, which must not hear this tone as well.
            clip.removeFromParentTrack();

            for (auto* c2 : other.getClips())
                c2->removeFromParentTrack();

            // The length follows the output rate, not the source's: 1.2 s is 52920 frames at 44.1
            // kHz and 57600 at 48 kHz.
            ASSERT_EQ (out.getNumSamples(), (int) std::llround (1.2 * c.outputRate));
            expectCleanTone (out, c);
        }
    }
}

TEST_F (RenderTest, AnExportAtAnotherRateKeepsRegionsWhereTheyWere)
{
    // An impulse 0.5 s into a 48 kHz source, whose region starts at 1 s, sounds at
    // 1.5 s of the 44.1 kHz export to the sample: no filter delay, no fraction.
    auto& t = addTrack();
    auto& other = addTrack();
    addClip (t, writeImpulseWav (folder.getChildFile ("sources/impulse.wav"), { 48000.0, 1, 32, 1.0 }, 0.5), 1.0, 2.0);

    // The path with a single rate has to come first, because the silent clip that the second path
    // adds stays in the edit.
    for (auto& path : conversionPaths)
    {
        SCOPED_TRACE (path.name);

        if (path.severalRates)
            addClip (other, writeConstantWav (folder.getChildFile ("sources/silence.wav"), { 44100.0, 1, 32, 1.0 }, 0.0f), 0.0, 1.0);

        auto out = render (generalExport (folder.getChildFile (juce::String (path.name) + ".wav"), 32, 44100));
        // The edit ends at 2.0 s, and 2.0 * 44100 = 88200.
        ASSERT_EQ (out.getNumSamples(), 88200);

        auto* d = out.getReadPointer (0);
        // Searches by absolute value, so an impulse that came out inverted would still be found at
        // its place.
        auto peak = (int) (std::max_element (d, d + out.getNumSamples(),
                                             [] (float x, float y) { return std::abs (x) < std::abs (y); }) - d);
        // 1.5 s at 44.1 kHz is frame 66150 exactly, so a correct conversion has no fraction of a
        // frame to spread.
        EXPECT_EQ (peak, 66150);
        // Equal neighbours on both sides mean the peak is centred on this very frame. A shift of
        // part of a frame could leave the largest sample where it is but would make the sides
        // uneven.
        EXPECT_NEAR (d[peak - 1], d[peak + 1], 1.0e-5f);
        EXPECT_NEAR (d[peak - 7], d[peak + 7], 1.0e-5f);
    }
}

TEST_F (RenderTest, MasterChainAndMuteSoloOnlyShapeTheGeneralExport)
{
    // A DC clip of 0.5 over 0 … 2 s; master at −6 dB with 0.5 s fades at both ends.
    auto& t = addTrack();
    WavSpec wavSpec;
    wavSpec.lengthSeconds = 2.0;
    auto& clip = addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 2.0);
    // -6 dB is a gain of about 0.501, so the clip's 0.5 comes out at about 0.251 where no fade is
    // active.
    edit->getMasterVolumePlugin()->setVolumeDb (-6.0f);
    edit->masterFadeIn = 0.5;
    edit->masterFadeOut = 0.5;
    const float master = juce::Decibels::decibelsToGain (-6.0f);

    enum Kind { general, trackAlone, clipAlone };
    struct Case { const char* name; Kind kind; bool muted; float atQuarter, atMiddle; };
    // At 0.25 s the 0.5 s fade in is half-way, so 0.5 becomes 0.25 before the master gain, and the
    // fade out gives the same at 1.75 s. Track and clip renders are expected at the full 0.5, with
    // neither mute, master volume nor fades applied.
    const Case cases[] = {
        { "general",         general,    false, 0.25f * master, 0.5f * master },
        { "general, muted",  general,    true,  0.0f,           0.0f },
        { "track, muted",    trackAlone, true,  0.5f,           0.5f },
        { "clip, muted",     clipAlone,  true,  0.5f,           0.5f },
    };

    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The mute stays on the track from one case to the next, so every case sets it, on or off.
        t.setMute (c.muted);
        auto dest = folder.getChildFile ("master" + juce::String (n++) + ".wav");
        auto params = c.kind == general    ? generalExport (dest)
                    : c.kind == trackAlone ? trackRender (t, dest)
                                           : clipRender ({ &clip }, dest);
        auto out = render (params);

        ASSERT_EQ (frames (2.0), out.getNumSamples());
        EXPECT_NEAR (c.atQuarter, out.getSample (0, frames (0.25)), 0.002f);
        EXPECT_NEAR (c.atMiddle, out.getSample (1, frames (1.0)), 0.002f);
        EXPECT_NEAR (c.atQuarter, out.getSample (0, frames (1.75)), 0.002f);
    }
}

TEST_F (RenderTest, TheBlockTapSeesEveryFrameExactlyAsWritten)
{
    // Stereo noise under a master at −6 dB with fades, over a length that ends
    // inside a block; the mix at 32-bit float, so what was written reads back bit for bit.
    auto& t = addTrack();
    // 59259 frames are 115 blocks of 512 and a last one of 379, so a tap that was always given
    // full blocks would come out too long.
    const double editLength = 1.23457;
    addClip (t, writeSource ("noise", makeNoise (2, 2.0, 11)), 0.0, editLength);
    edit->getMasterVolumePlugin()->setVolumeDb (-6.0f);
    edit->masterFadeIn = 0.3;
    edit->masterFadeOut = 0.3;

    struct Case { const char* name; bool mono; int channels; };
    const Case cases[] = { { "general export, stereo", false, 2 }, { "track render, mono", true, 1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Keeps only the lower-case letters of the case's name, which drops the comma and the
        // spaces: "track render, mono" is written to trackrendermono.wav.
        const auto dest = folder.getChildFile (juce::String (c.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz") + ".wav");
        auto params = c.mono ? trackRender (t, dest, false) : generalExport (dest);

        // Owned by the tap: the render may outlive this scope.
        struct Seen { juce::AudioBuffer<float> audio; int calls = 0; bool wrongChannels = false; bool onMessageThread = false; };
        auto seen = std::make_shared<Seen>();
        // Starts with no frames but with the expected number of channels, which each block is then
        // checked against.
        seen->audio.setSize (c.channels, 0);

        params.onBlockWritten = [seen] (const juce::AudioBuffer<float>& block, int n)
        {
            auto& audio = seen->audio;
            seen->wrongChannels |= block.getNumChannels() != audio.getNumChannels();
            seen->onMessageThread |= juce::MessageManager::existsAndIsCurrentThread();
            const int start = audio.getNumSamples();
            // The first true keeps what is already there, so each block is appended to the ones
            // before it.
            audio.setSize (audio.getNumChannels(), start + n, true, false, false);

            // Limited to the channels both buffers have, so a block of the wrong shape is reported
            // through wrongChannels and not copied out of range.
            for (int ch = 0; ch < juce::jmin (audio.getNumChannels(), block.getNumChannels()); ++ch)
                audio.copyFrom (ch, start, block, ch, 0, n);

            ++seen->calls;
        };

        // render() returns after the end of the job has been heard, and only then is seen read
        // here. The tap fills it on another thread without a lock.
        auto written = render (params);
        ASSERT_EQ (c.channels, written.getNumChannels());
        ASSERT_EQ (std::llround (editLength * rate), written.getNumSamples());
        EXPECT_FALSE (seen->wrongChannels);
        EXPECT_FALSE (seen->onMessageThread);
        EXPECT_GT (seen->calls, 1);
        ASSERT_EQ (written.getNumSamples(), seen->audio.getNumSamples());
        // No tolerance: the tap has to see the samples after the master gain and the fades, just
        // as they went to the file.
        EXPECT_EQ (0.0f, maxDifference (written, seen->audio));
    }
}

//==============================================================================
TEST_F (RenderTest, OneDestinationSharesOneJob)
{
    auto& t = addTrack();
    // Held in its first block, the first job is sure to be still running when the same destination
    // is asked for again.
    auto& probe = addHeldSource (t);

    auto one = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (folder.getChildFile ("one.wav")), false, false, false);
    auto again = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (folder.getChildFile ("one.wav")), false, false, false);
    auto other = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (folder.getChildFile ("other.wav")), false, false, false);

    ASSERT_TRUE (one != nullptr);
    EXPECT_EQ (one.get(), again.get());
    EXPECT_NE (one.get(), other.get());

    // Asked from a pool thread (clip combining does), the job is looked up on the message thread.
    RenderManager::Job::Ptr fromThread;
    std::atomic<bool> asked { false };
    // The call on this thread waits for the message thread to do the lookup, so the messages must
    // be pumped until it returns. Joining straight away would leave the two threads waiting for
    // each other.
    std::thread asker ([&]
    {
        fromThread = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (folder.getChildFile ("one.wav")), false, false, false);
        asked = true;
    });
    pumpMessagesUntil ([&] { return asked.load(); }, 10000);
    asker.join();
    // Read after the join, when the other thread can no longer be writing it.
    EXPECT_EQ (one.get(), fromThread.get());
    fromThread = nullptr;

    probe.letGo();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 30000));
    EXPECT_TRUE (one->hasCompletedOk());
    EXPECT_TRUE (other->hasCompletedOk());
}

TEST_F (RenderTest, ARenderWithABlockTapIsItsCallersAlone)
{
    auto& t = addTrack();
    auto& probe = addHeldSource (t);

    // Inside this lambda, frames is the shared counter and hides the function of that name. The
    // tap keeps its own reference to it and adds to it from the render's thread, hence the atomic.
    auto tapped = [this] (const juce::String& name, std::shared_ptr<std::atomic<juce::int64>> frames)
    {
        auto params = generalExport (folder.getChildFile (name));
        params.onBlockWritten = [frames] (const juce::AudioBuffer<float>&, int n) { *frames += n; };
        return params;
    };

    auto getJob = [this] (const Renderer::Parameters& params)
    {
        return EditRenderJob::getOrCreateRenderJob (*engine, params, false, false, false);
    };

    // A tap never joins the render already running for its file…
    auto onePlain = getJob (generalExport (folder.getChildFile ("one.wav")));
    auto oneFrames = std::make_shared<std::atomic<juce::int64>> (0);
    auto oneTapped = getJob (tapped ("one.wav", oneFrames));

    // …nor is a render with a tap handed to whoever asks for its file next.
    auto twoFrames = std::make_shared<std::atomic<juce::int64>> (0);
    auto twoTapped = getJob (tapped ("two.wav", twoFrames));
    auto twoPlain = getJob (generalExport (folder.getChildFile ("two.wav")));
    auto twoPlainAgain = getJob (generalExport (folder.getChildFile ("two.wav")));

    ASSERT_TRUE (onePlain != nullptr && oneTapped != nullptr && twoTapped != nullptr && twoPlain != nullptr);
    EXPECT_NE (onePlain.get(), oneTapped.get());
    EXPECT_NE (twoTapped.get(), twoPlain.get());
    // The two plain requests share a job with each other, so it is the tap that kept the first
    // render apart and not some failure to share.
    EXPECT_EQ (twoPlain.get(), twoPlainAgain.get());

    probe.letGo();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 30000));

    for (auto* job : { onePlain.get(), oneTapped.get(), twoTapped.get(), twoPlain.get() })
        EXPECT_TRUE (job->hasCompletedOk());

    // Each tap saw its own render once, from its first block.
    EXPECT_EQ (frames (2.0), oneFrames->load());
    // 2.0 s is 96000 frames. A second render feeding the same tap would give a multiple of that,
    // and joining one already under way would give less.
    EXPECT_EQ (frames (2.0), twoFrames->load());
}

TEST_F (RenderTest, DroppingTheLastReferenceStopsTheRenderAndKeepsTheEarlierFile)
{
    auto& t = addTrack();
    auto& probe = addProbe (t);
    // Early in a long render: 30 s are over 2800 blocks of 512, so plenty is left that must not be
    // mixed.
    probe.holdAtBlock = 10;
    WavSpec wavSpec;
    wavSpec.lengthSeconds = 30.0;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 30.0);

    auto dest = folder.getChildFile ("out/render.wav");
    dest.create();
    dest.replaceWithText ("an earlier render");

    RecordingListener listener;
    ASSERT_NO_FATAL_FAILURE (exportAndDropWhileHeld (probe, dest, listener));
    EXPECT_FALSE (listener.completedOk);
    EXPECT_EQ (juce::String ("an earlier render"), dest.loadFileAsString());
    // Only the earlier file may be there, so this also catches a partly written temporary file
    // left beside it.
    EXPECT_EQ (1, dest.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles));
    // 1440000 frames / 512 / 10 gives 281 blocks, about a tenth of the render, as the limit for
    // how far it may get after being dropped at block 10.
    EXPECT_LT (probe.blocks.load(), frames (30.0) / 512 / 10) << "it stopped soon";
}

TEST_F (RenderTest, DroppingTheLastReferenceDuringTheFinalBlockKeepsTheEarlierFile)
{
    auto& t = addTrack();
    WavSpec wavSpec;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 1.0);

    auto dest = folder.getChildFile ("out/render.wav");
    dest.getParentDirectory().createDirectory();
    dest.replaceWithText ("an earlier render");

    // Held in the last block (48000 frames in blocks of 512: block 93, partial),
    // the render's own thread is inside its final call: a track's plugins run
    // there when it mixes alone, the master's always.
    struct Case { const char* name; bool onMaster; int numThreads; };
    const Case cases[] = {
        { "track chain, one thread",             false, 1 },
        { "master chain, tracks mixed ahead",    true,  4 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedRenderThreads threads (c.numThreads);
        // A new probe for each case, with counters of its own, so blocks starts from 0 again.
        auto& probe = c.onMaster ? addProbeTo (edit->getMasterPluginList()) : addProbe (t);
        // 93 full blocks are 47616 frames, which leaves 384 for the block at position 93, the
        // 94th.
        probe.holdAtBlock = 93;

        RecordingListener listener;
        ASSERT_NO_FATAL_FAILURE (exportAndDropWhileHeld (probe, dest, listener));
        EXPECT_FALSE (listener.completedOk);
        // All 94 blocks went through, so the earlier file can't have survived because the mixing
        // was cut short: the stop was noticed after it.
        EXPECT_EQ (94, probe.blocks.load()) << "every block was mixed";
        EXPECT_EQ (juce::String ("an earlier render"), dest.loadFileAsString());
        EXPECT_EQ (1, dest.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles));

        // Removed so that the next case runs with its own probe alone. This one would still be in
        // its chain otherwise.
        probe.deleteFromParent();
    }
}

TEST_F (RenderTest, AJobThatIsStoppingOrHasFinishedIsNotHandedOutAgain)
{
    auto& t = addTrack();
    auto& probe = addProbe (t);
    WavSpec wavSpec;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 1.0);

    auto ask = [this] (const juce::File& dest)
    {
        return EditRenderJob::getOrCreateRenderJob (*engine, generalExport (dest), false, false, false);
    };

    {
        SCOPED_TRACE ("stopping");
        auto dest = folder.getChildFile ("stopping.wav");

        // Dropped early in the render, the job stops at its next call and is held
        // while it winds up (its plugins are deinitialised), before it has finished.
        probe.holdAtBlock = 10;
        // Both holds are armed at once, and the render meets them in turn: first in block 10, then
        // when its plugins are deinitialised.
        probe.holdInDeinitialise = true;
        RecordingListener dropped;
        auto job = ask (dest);
        // Kept for its address only and not followed after the reference is dropped. The old job
        // is still held when the new one is made, so the two can't have the same address.
        auto* first = job.get();
        job->addListener (&dropped);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dropped.numStarted > 0; }, 10000));
        ASSERT_TRUE (probe.waitUntilHeld());
        job = nullptr;
        probe.letGo();
        // The first wait used up its signal, so this one returns only when the thread is held
        // again, now in deinitialise().
        ASSERT_TRUE (probe.waitUntilHeld());

        // Whoever asks for the file now wants it rendered.
        RecordingListener wanted;
        auto again = ask (dest);
        ASSERT_TRUE (again != nullptr);
        EXPECT_NE (first, again.get());
        again->addListener (&wanted);
        // Lets the old job finish. Both holds have been used up by then, so the new render passes
        // the probe without stopping.
        probe.letGo();

        ASSERT_TRUE (pumpMessagesUntil ([&] { return wanted.numFinished > 0 && dropped.numFinished > 0; }, 10000));
        EXPECT_FALSE (dropped.completedOk);
        EXPECT_TRUE (wanted.completedOk);
        EXPECT_EQ (frames (1.0), readWav (dest).getNumSamples());
    }

    {
        SCOPED_TRACE ("finished");
        auto dest = folder.getChildFile ("finished.wav");

        // Finished on the pool, its end not yet heard on the message thread.
        auto job = ask (dest);
        ASSERT_TRUE (job != nullptr);

        // Sleeps and doesn't pump, for up to about 10 s, so the job's end stays undelivered on the
        // message thread while the pool finishes the work.
        for (int i = 0; i < 10000 && ! job->hasFinished(); ++i)
            juce::Thread::sleep (1);

        ASSERT_TRUE (job->hasFinished());
        ASSERT_TRUE (job->hasCompletedOk());
        // The job still exists, since this test holds a reference to it, but having finished is
        // enough for it not to be found any more.
        EXPECT_TRUE (engine->getRenderManager().findJob (dest) == nullptr);

        auto again = ask (dest);
        ASSERT_TRUE (again != nullptr);
        EXPECT_NE (job.get(), again.get());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return again->hasFinished(); }, 10000));
        EXPECT_TRUE (again->hasCompletedOk());
    }
}

TEST_F (RenderTest, ARenderStoppedJustBeforeItsTurnNeverRunsThoughStillHeld)
{
    auto& t = addTrack();
    auto& probe = addProbe (t);
    WavSpec wavSpec;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 1.0);

    // One render at a time: the first is held in a block, so the second waits its
    // turn behind it; it is stopped there and its turn comes the moment the first
    // is let go.
    engine->getRenderManager().setMaxRendersPerEdit (1);
    probe.holdAtBlock = 10;
    RecordingListener first, second;
    auto a = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (folder.getChildFile ("a.wav")), false, false, false);
    auto b = EditRenderJob::getOrCreateRenderJob (*engine, trackRender (t, folder.getChildFile ("b.wav")), false, false, false);
    a->addListener (&first);
    b->addListener (&second);
    ASSERT_TRUE (probe.waitUntilHeld());

    // Stopped by a direct call while b still holds a reference, so it is the stop that ends the
    // job and not the loss of its last owner.
    b->stop();
    probe.letGo();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return first.numFinished > 0 && second.numFinished > 0; }, 30000));
    EXPECT_TRUE (first.completedOk);
    EXPECT_FALSE (second.completedOk);
    // 1.0 s is 94 blocks. The probe sits on the track that both renders would play, so any block
    // of the second would push the count higher.
    EXPECT_EQ (94, probe.blocks.load()) << "only the first render mixed its blocks";
    EXPECT_FALSE (folder.getChildFile ("b.wav").exists());
}

TEST_F (RenderTest, ARenderTheBusyPoolDropsUnstartedEndsAndTheNextOneRuns)
{
    auto& t = addTrack();
    WavSpec wavSpec;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 1.0);

    // Every pool thread is busy, so the render waits on the pool's queue when it
    // is told to exit; the pool then drops it without ever running it.
    struct Blocker  : public juce::ThreadPoolJob
    {
        explicit Blocker (juce::WaitableEvent& e) : juce::ThreadPoolJob ("blocker"), release (e) {}
        // Reports that it occupies a thread, then keeps it. The wait is bounded, so a failed
        // assertion can't block the pool for good.
        JobStatus runJob() override     { started = true; release.wait (30000); return jobHasFinished; }
        juce::WaitableEvent& release;
        std::atomic<bool> started { false };
    };

    auto& pool = engine->getBackgroundJobs().pool;
    juce::WaitableEvent release { true };   // one signal frees every blocker
    std::vector<std::unique_ptr<Blocker>> blockers;

    // One blocker for each thread of the pool. With fewer, the render could start at once and
    // would never wait in the queue.
    for (int i = 0; i < pool.getNumThreads(); ++i)
    {
        blockers.push_back (std::make_unique<Blocker> (release));
        // Passing false leaves ownership with the vector, so the jobs have to be out of the pool
        // before the vector goes.
        pool.addJob (blockers.back().get(), false);
    }

    // Waits until each blocker is running and not just queued, because a thread that was still
    // free could take the render first.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::all_of (blockers.begin(), blockers.end(), [] (auto& b) { return b->started.load(); }); }, 10000));

    RecordingListener dropped, next;
    auto a = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (folder.getChildFile ("a.wav")), false, false, false);
    auto b = EditRenderJob::getOrCreateRenderJob (*engine, trackRender (t, folder.getChildFile ("b.wav")), false, false, false);
    a->addListener (&dropped);
    b->addListener (&next);
    a->signalJobShouldExit();
    release.signal();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return dropped.numFinished > 0 && next.numFinished > 0; }, 20000));
    EXPECT_FALSE (dropped.completedOk);
    EXPECT_TRUE (next.completedOk);
    EXPECT_FALSE (folder.getChildFile ("a.wav").exists());

    // Each one is removed from the pool, waiting for it to end if it must, before the blockers and
    // the event they wait on are destroyed.
    for (auto& blocker : blockers)
        pool.removeJob (blocker.get(), false, 10000);
}

TEST_F (RenderTest, CompletionArrivesOnTheMessageThreadWithTheFileReadable)
{
    auto& t = addTrack();
    WavSpec wavSpec;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 1.0);

    auto dest = folder.getChildFile ("done.wav");
    // Something else at the destination, so the frames read at the end can only come from the new
    // render having taken its place.
    dest.replaceWithText ("an earlier render");

    RecordingListener outcome, late;
    auto job = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (dest), false, false, false);
    job->addListener (&outcome);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.numFinished > 0; }, 30000));

    // Whoever starts listening after the end still hears of it.
    job->addListener (&late);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return late.numFinished > 0; }, 5000));
    EXPECT_TRUE (late.completedOk);

    EXPECT_TRUE (outcome.completedOk);
    EXPECT_EQ (1, outcome.numStarted);
    EXPECT_EQ (1, outcome.numFinished);
    EXPECT_TRUE (outcome.onMessageThread);
    // Read inside the callback itself, so the complete file was already in place when the end was
    // announced, not just some time later.
    EXPECT_EQ (frames (1.0), outcome.framesReadableAtEnd);
    // Counts only files directly in the folder. The source lies in a subfolder, which leaves
    // done.wav and would show up any temporary file.
    EXPECT_EQ (1, folder.getFolder().getNumberOfChildFiles (juce::File::findFiles));
}

TEST_F (RenderTest, RendersOfOneEditLimitedToOneAtATimeRunOneAfterAnother)
{
    struct EditLog  : public RenderManager::EditRenderListener
    {
        explicit EditLog (juce::StringArray& l) : log (l) {}
        void editRenderJobCreated (Edit&) override  { log.add ("created"); }
        void editRendersStarted (Edit&) override    { log.add ("busy"); }
        void editRendersFinished (Edit&) override   { log.add ("idle"); }
        juce::StringArray& log;
    };

    auto& t = addTrack();
    auto& probe = addProbe (t);
    // Stretches each render to at least some 94 ms, so that two running together would almost
    // surely meet inside the probe.
    probe.delayMs = 1;
    WavSpec wavSpec;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 1.0);

    juce::StringArray log;
    EditLog editLog (log);
    engine->getRenderManager().addEditRenderListener (&editLog);
    engine->getRenderManager().setMaxRendersPerEdit (1);
    // Both write into the same log as the edit's listener, so a single string shows the order of
    // everything.
    RecordingListener first (&log, "first"), second (&log, "second");

    auto a = EditRenderJob::getOrCreateRenderJob (*engine, generalExport (folder.getChildFile ("a.wav")), false, false, false);
    auto b = EditRenderJob::getOrCreateRenderJob (*engine, trackRender (t, folder.getChildFile ("b.wav")), false, false, false);
    a->addListener (&first);
    b->addListener (&second);

    pumpMessagesUntil ([&] { return second.numFinished > 0 && first.numFinished > 0; }, 30000);
    // editLog is local to the test, so the render manager must let go of it before the test ends.
    engine->getRenderManager().removeEditRenderListener (&editLog);

    EXPECT_TRUE (first.completedOk);
    EXPECT_TRUE (second.completedOk);
    EXPECT_FALSE (probe.overlapped.load());
    EXPECT_EQ (2 * 94, probe.blocks.load());   // 48000 frames in blocks of 512, the last one partial
    // The edit turns busy once, with its first job, and idle once, after the last has ended. The
    // second job is created before the first starts, yet it starts only after the first has ended.
    EXPECT_EQ (juce::String ("created busy created start first end first start second end second idle"), log.joinIntoString (" "));
}

TEST_F (RenderTest, RendersOfOneEditRunSideBySideWithTheSamplesOfOneAtATime)
{
    // Two tracks of noise through a delay, whose line a render sharing it with
    // another would fill with both; a probe before it holds each render in its
    // first block. Track a is in three of the four renders.
    auto& a = addTrack();
    auto& b = addTrack();
    juce::Array<RenderProbePlugin*> probes;

    for (auto* t : { &a, &b })
    {
        const int index = probes.size();
        addClip (*t, writeSource ("noise" + juce::String (index), makeNoise (1, 2.0, index + 1)), 0.0, 2.0);
        // The delay goes in first and the probe is then inserted at the head, which puts the probe
        // in front of it.
        t->pluginList->insertPlugin (edit->getPluginCache().createNewPlugin ("delay", {}), 0, nullptr);
        probes.add (&addProbe (*t));
        probes.getLast()->holdEveryRenderAtItsStart();
    }

    auto renderAll = [&] (const juce::String& subfolder, std::function<void()> whileRunning)
    {
        auto dest = [&] (const char* name) { return folder.getChildFile (subfolder).getChildFile (name); };
        // The first track is in a.wav, a-mono.wav and the mix, the second in b.wav and the mix,
        // which gives the counts of 3 and 2 awaited below.
        const Renderer::Parameters renders[] = { trackRender (a, dest ("a.wav")), trackRender (a, dest ("a-mono.wav"), false),
                                                 trackRender (b, dest ("b.wav")), generalExport (dest ("mix.wav")) };
        // Holds a reference to every job until renderAll returns. Losing the last reference would
        // stop the render.
        juce::ReferenceCountedArray<RenderManager::Job> jobs;
        // Allocated one by one, so their addresses stay the same when the vector grows: the jobs
        // keep pointers to them.
        std::vector<std::unique_ptr<RecordingListener>> listeners;

        for (auto& params : renders)
        {
            jobs.add (EditRenderJob::getOrCreateRenderJob (*engine, params, false, false, false));
            listeners.push_back (std::make_unique<RecordingListener>());
            jobs.getLast()->addListener (listeners.back().get());
        }

        // Called once all four renders have been asked for, and before anything waits for their
        // ends.
        whileRunning();

        EXPECT_TRUE (pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 30000));

        juce::Array<juce::File> files;

        for (size_t i = 0; i < listeners.size(); ++i)
        {
            EXPECT_TRUE (listeners[i]->completedOk) << renders[i].destFile.getFileName();
            files.add (renders[i].destFile);
        }

        return files;
    };

    // Side by side: every render is held in its first block at once (a's probe
    // in three of them, b's in two), before any is let go.
    auto together = renderAll ("together", [&]
    {
        // The mix counts at both probes, so it has to be in the first block of both its tracks at
        // once, which takes two threads mixing for that one render.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return probes[0]->timesHeld.load() == 3 && probes[1]->timesHeld.load() == 2; }, 10000))
            << probes[0]->timesHeld.load() << " and " << probes[1]->timesHeld.load() << " renders held";

        for (auto* p : probes)
            p->letGo();
    });

    engine->getRenderManager().setMaxRendersPerEdit (1);
    // No callback is needed here: the gates opened by letGo() stay open, so these renders pass the
    // probes without waiting.
    auto alone = renderAll ("alone", [] {});

    // Both lists follow the order of the renders array, so the same index is the same render in
    // each.
    for (int i = 0; i < together.size(); ++i)
    {
        SCOPED_TRACE (together[i].getFileName());
        // Two silent files would be equal as well, so the audio is checked for some level before
        // the bytes are compared.
        EXPECT_GT (readWav (together[i]).getMagnitude (0, frames (2.0)), 0.1f);
        EXPECT_TRUE (fileBytes (together[i]) == fileBytes (alone[i])) << "the same samples as one at a time";
    }
}

TEST_F (RenderTest, RendersThatCannotCompleteLeaveTheDestinationAlone)
{
    auto& t = addTrack();
    WavSpec wavSpec;
    addClip (t, writeConstantWav (folder.getChildFile ("sources/dc.wav"), wavSpec, 0.5f), 0.0, 1.0);

    auto lockedFolder = folder.getChildFile ("locked");
    lockedFolder.createDirectory();
    // Written before the folder is made unwritable on the next line, after which it could not be
    // put there.
    lockedFolder.getChildFile ("render.wav").replaceWithText ("an earlier render");
    ScopedUnwritableFolder unwritable (lockedFolder);

    struct Case { const char* name; juce::File dest; EditTimeRange range; const char* earlier; };
    const Case cases[] = {
        { "empty range, no earlier file",   folder.getChildFile ("empty.wav"), { 0.5, 0.5 }, nullptr },
        { "empty range, earlier file",      folder.getChildFile ("kept.wav"),  { 0.5, 0.5 }, "an earlier render" },
        { "unwritable folder",              lockedFolder.getChildFile ("render.wav"), { 0.0, 1.0 }, "an earlier render" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Where the folder could not be made unwritable the render would simply succeed, so the
        // case has nothing to show and is skipped.
        if (juce::String (c.name) == "unwritable folder" && ! unwritable.isUnwritable())
            continue;

        // Leaves the file in the locked folder as it is, because it already exists and could not
        // be written now.
        if (c.earlier != nullptr && ! c.dest.existsAsFile())
            c.dest.replaceWithText (c.earlier);

        auto params = generalExport (c.dest);
        params.time = c.range;
        auto outcome = renderAndWait (params);

        // The failure has to be reported as an end, once. A render that was refused without a job,
        // or never ended, would leave this at 0.
        EXPECT_EQ (1, outcome.numFinished);
        EXPECT_FALSE (outcome.completedOk);

        if (c.earlier == nullptr)
            EXPECT_FALSE (c.dest.exists());
        else
            EXPECT_EQ (juce::String (c.earlier), c.dest.loadFileAsString());
    }
}

TEST_F (RenderTest, ADiskThatFillsUpDuringTheWriteLeavesTheEarlierFileAndFails)
{
    auto& t = addTrack();
    addClip (t, writeSource ("noise", makeNoise (1, 2.0, 9)), 0.0, 2.0);

    // The size of a complete render of this edit, to place the end of the disk against.
    auto complete = folder.getChildFile ("complete.wav");
    ASSERT_TRUE (renderAndWait (generalExport (complete)).completedOk);
    const auto completeSize = complete.getSize();
    // 96000 frames * 2 channels * 4 bytes are 768000 bytes of samples, and the header comes on top
    // of that.
    ASSERT_GT (completeSize, frames (2.0) * 2 * 4);

    auto dest = folder.getChildFile ("out/render.wav");
    dest.getParentDirectory().createDirectory();
    auto params = generalExport (dest);
    // The earlier file covers only the middle second, so it differs in length from the full render
    // that fails to replace it, and a mix-up would show.
    params.time = { 0.5, 1.5 };
    ASSERT_TRUE (renderAndWait (params).completedOk);
    const auto earlier = fileBytes (dest);
    ASSERT_GT (earlier.getSize(), (size_t) 1000);

    // Half-way, the writer's own writes fail; in the last buffered bytes, only
    // closing the file writes past the end (its header then still claims every
    // frame).
    struct Case { const char* name; juce::int64 room; };
    // Each case lets the file grow to just short of its complete size, by less each time. The last
    // eight bytes are what one stereo frame takes at 32 bits.
    const Case cases[] = {
        { "full half-way",                  completeSize / 2 },
        { "full in the last buffer",        completeSize - 2000 },
        { "full in the last eight bytes",   completeSize - 8 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingListener outcome;

        {
            // The limit applies to the render alone. It is lifted at the end of this block, before
            // the results are read and checked.
            ScopedFileSizeLimit disk (c.room);
            ASSERT_TRUE (disk.isApplied());
            outcome = renderAndWait (generalExport (dest));
        }

        EXPECT_EQ (1, outcome.numFinished);
        EXPECT_FALSE (outcome.completedOk);
        EXPECT_TRUE (fileBytes (dest) == earlier) << "size now " << dest.getSize();
        EXPECT_EQ (1, dest.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles)) << "a temporary file was left";
    }

    // With room again, the same render goes through.
    EXPECT_TRUE (renderAndWait (generalExport (dest)).completedOk);
    // The same edit rendered again gives the same bytes, so the failed attempts left nothing
    // behind that changes a later render.
    EXPECT_TRUE (fileBytes (dest) == fileBytes (complete));
}

TEST_F (RenderTest, StoredFormatSettingsRoundTripAndMalformedOnesAreIgnored)
{
    auto& storage = engine->getPropertyStorage();
    auto& t = addTrack();

    // Sets the type and the tracks before loading, so the checks at the end can tell whether
    // loading overwrites what a render has chosen for itself.
    auto loaded = [&] (const juce::String& editId)
    {
        auto options = std::make_unique<RenderOptions> (*engine);
        options->setToDefault();
        options->type = RenderOptions::track;
        options->tracks.add (t.itemID);
        options->loadFromUserSettings (editId);
        return options;
    };

    // Not settings at all, or settings with nonsense values: the defaults stay.
    storage.setXmlPropertyItem (SettingID::renderSettings, "p_root", juce::XmlElement ("SOMETHINGELSE"));
    // The right root tag this time, so the element is accepted as settings and each value has to
    // be turned down on its own.
    juce::XmlElement nonsense ("RENDERSETTINGS");
    nonsense.setAttribute ("format", 42);
    nonsense.setAttribute ("sampleRate", "fast");
    nonsense.setAttribute ("bitDepth", 7);
    nonsense.setAttribute ("stereo", "maybe");
    nonsense.setAttribute ("endAllowance", -3.0);
    storage.setXmlPropertyItem (SettingID::renderSettings, "p_types", nonsense);

    // The third id has nothing stored under it, which has to end in the same defaults as the two
    // malformed entries.
    for (auto editId : { "p_root", "p_types", "p_never_stored" })
    {
        SCOPED_TRACE (editId);
        auto options = loaded (editId);
        EXPECT_EQ (RenderOptions::wav, options->getFormat());
        EXPECT_EQ (44100, options->getSampleRate());
        EXPECT_EQ (24, options->getBitDepth());
        EXPECT_TRUE (options->stereo);
        EXPECT_EQ (0.0, options->endAllowance);
    }

    // Stored for one edit: that edit gets them back; the render's own choices stay.
    RenderOptions stored (*engine);
    stored.setToDefault();
    // Every value from here on differs from the default checked above (WAV, 44100 Hz, 24 bit,
    // stereo, 0.0), so one that was not stored or not loaded would show.
    stored.setFormat (RenderOptions::flac);
    stored.setSampleRate (96000);
    stored.setBitDepth (16);
    stored.setStereo (false);
    stored.endAllowance = 1.5;
    // Saved from one object and loaded into a new one, so the values can only have travelled
    // through the stored settings.
    stored.saveToUserSettings ("p_1");

    auto options = loaded ("p_1");
    EXPECT_EQ (RenderOptions::flac, options->getFormat());
    EXPECT_EQ (96000, options->getSampleRate());
    EXPECT_EQ (16, options->getBitDepth());
    EXPECT_FALSE (options->stereo);
    EXPECT_EQ (1.5, options->endAllowance);
    EXPECT_EQ (RenderOptions::track, options->type);
    EXPECT_EQ (juce::Array<EditItemID> { t.itemID }, options->tracks);
}

} // namespace
} // namespace voxlane_test
