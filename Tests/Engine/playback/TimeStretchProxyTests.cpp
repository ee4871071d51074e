/*
 * Plays and renders speed-changed clips through their proxy files, checking the length, pitch and
 * position of the sound, when a proxy is reused, and what remains after a cancelled or failed
 * render. StretchFixture supplies a sine source and stretched clips of it. A proxy is then made by
 * a graph that builds what it lacks, by a direct call to TimeStretchProxy::render(), or in the
 * background, where the tests pump messages until it is done. The proxy's path follows from the
 * clip's parameters, so a test can ask for it before the file exists.
 */
#include "Engine/GraphFixture.h"
#include "Engine/core/Engine.h"
#include "Engine/playback/ProxyRenderJob.h"
#include "Engine/audio_files/SmartThumbnail.h"
#include "Engine/core/TemporaryFileManager.h"
#include "Engine/playback/TimeStretchProxy.h"
#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"

using namespace tracktion_engine;

namespace voxlane_test
{

namespace
{
    constexpr double rate = 48000.0;

    /** Upward zero crossings per second over a range of a channel. */
    double measureFrequency (const juce::AudioBuffer<float>& b, int start, int end, double sampleRate)
    {
        int crossings = 0;
        auto* d = b.getReadPointer (0);

        // Starts one past the range's start because each step looks back one sample. A cycle
        // counts once, where it goes from below zero to zero or above. Over 72000 samples at 48
        // kHz one miscounted crossing shifts the result by 48000 / 72000 = 0.67 Hz. The range must
        // not be empty, as its length is the divisor.
        for (int i = start + 1; i < end; ++i)
            if (d[i - 1] < 0.0f && d[i] >= 0.0f)
                ++crossings;

        return crossings * sampleRate / (end - start);
    }

    /** The first and one past the last sample louder than the threshold. */
    juce::Range<int> findSound (const juce::AudioBuffer<float>& b, float threshold)
    {
        int first = -1, last = -1;

        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            if (std::abs (b.getSample (0, i)) > threshold)
            {
                if (first < 0)
                    first = i;

                last = i;
            }
        }

        // The last loud index is inclusive but a juce::Range excludes its end, hence the + 1. A
        // buffer that never exceeds the threshold gives an empty range.
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }

    /** Where a channel's energy lies on average, in samples. Stretching smears
        onsets over a few milliseconds, but keeps this where the tempo puts it. */
    double energyCentre (const juce::AudioBuffer<float>& b)
    {
        double sum = 0.0, weight = 0.0;

        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            auto e = (double) b.getSample (0, i) * b.getSample (0, i);
            sum += e * i;
            weight += e;
        }

        // Silence has no centre and would divide zero by zero; -1 is no valid index, so a silent
        // render fails the position check.
        return weight > 0.0 ? sum / weight : -1.0;
    }

    class StretchFixture  : public GraphFixture
    {
    public:
        StretchFixture()
        {
            sine = writeSineWav (file ("sine.wav"), { rate, 1, 24, 1.0 }, 1000.0, 0.5f);
        }

        WaveAudioClip& addStretchedClip (double speed, double start = 1.0, double offset = 0.0)
        {
            // The offset is in edit seconds and uses up offset * speed seconds of the one-second
            // source; the rest lasts (1 - offset * speed) / speed. Half speed without an offset
            // gives 2 s, with an offset of 0.5 s it gives (1 - 0.25) / 0.5 = 1.5 s. This is
            // already the stretched length, although the speed is set afterwards.
            auto& clip = addClip (sine, start, (1.0 - offset * speed) / speed, offset);
            clip.setTimeStretchMode (TimeStretcher::soundtouchBetter);
            clip.setSpeedRatio (speed);
            return clip;
        }

        juce::File proxiesFolder() const
        {
            return engine->getTemporaryFileManager().getSubFolder ("proxies");
        }

        juce::File sine;
    };
}

//==============================================================================
TEST (TimeStretchProxyTests, HalfSpeedDoublesTheLengthAndKeepsThePitch)
{
    StretchFixture f;
    auto& clip = f.addStretchedClip (0.5);
    ASSERT_TRUE (clip.usesTimeStretchedProxy());
    EXPECT_NEAR (clip.getPosition().getLength(), 2.0, 1.0e-9);

    EditGraph::Options options;
    // With default options a graph leaves out a clip whose proxy is missing, and this render would
    // be silent.
    options.buildMissingProxiesNow = true;
    auto out = f.render (0.0, 4.0, rate, options);

    auto proxy = TimeStretchProxy::getProxyFileForClip (clip);
    ASSERT_TRUE (proxy.existsAsFile());
    EXPECT_EQ (proxy.getParentDirectory(), f.proxiesFolder());
    EXPECT_EQ (clip.getPlaybackFile().getFile(), proxy);

    double proxyRate = 0.0;
    auto proxyContent = readWav (proxy, &proxyRate);
    EXPECT_EQ (proxyRate, rate);
    EXPECT_EQ (proxyContent.getNumSamples(), 96000);

    // SoundTouch works in sequences of some 80 ms at this speed, within which the
    // sound runs at the source's speed, so edges move by up to half a sequence.
    auto sound = findSound (out, 0.05f);
    EXPECT_NEAR (sound.getStart(), 48000, 2000) << "the stretched sound starts with the clip";
    EXPECT_NEAR (sound.getLength(), 96000, 2000) << "twice the source's second";
    // The sound should fill samples 48000 to 144000, so this range stays 12000 samples clear of
    // both edges, where stretching disturbs the tone.
    EXPECT_NEAR (measureFrequency (out, 60000, 132000, rate), 1000.0, 5.0);
}

TEST (TimeStretchProxyTests, ProxyTimeZeroIsTheClipStartWhateverTheOffset)
{
    StretchFixture f;
    auto burst = writeBufferWav (f.file ("burst.wav"), [&]
    {
        // A 1 kHz tone from 0.5 s to 0.75 s of the source, silence around it.
        juce::AudioBuffer<float> b (1, 48000);
        b.clear();

        // Sample 24000 is exactly 500 cycles in and the tone lasts 250 cycles, so it starts and
        // ends at a zero crossing, without a click. Its middle is sample 30000, or 0.625 s.
        for (int i = 24000; i < 36000; ++i)
            b.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));

        return b;
    }(), rate, 32);

    struct Case
    {
        const char* name;
        double speed, offset;
        double expectedCentre;      // edit seconds
    };

    // The clip starts at 1 s; its start reads the source at offset × speed, and the
    // tone (centred on 0.625 s of the source) follows at the clip's speed.
    const Case cases[] =
    {
        { "half speed",                 0.5,  0.0,  1.0 + 0.625 / 0.5 },
        { "half speed, offset 0.5 s",   0.5,  0.5,  1.0 + (0.625 - 0.25) / 0.5 },
        { "faster, offset 0.2 s",       1.25, 0.2,  1.0 + (0.625 - 0.25) / 1.25 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two seconds from 1 s hold the whole tone in each case: it falls at 2.0 to 2.5 s, at 1.5
        // to 2.0 s with the half-speed offset, and at 1.2 to 1.4 s in the faster case.
        auto& clip = f.addClip (burst, 1.0, 2.0, c.offset);
        clip.setTimeStretchMode (TimeStretcher::soundtouchBetter);
        clip.setSpeedRatio (c.speed);

        EditGraph::Options options;
        options.buildMissingProxiesNow = true;
        auto out = f.render (0.0, 3.5, rate, options);

        // Within 10 ms.
        EXPECT_NEAR (energyCentre (out), c.expectedCentre * rate, 480.0);
        // The cases share one edit, so a clip left behind would sound in the next render and pull
        // its energy centre away.
        clip.removeFromParentTrack();
    }
}

TEST (TimeStretchProxyTests, ASecondBuildReusesTheProxyAndOtherSettingsGetTheirOwn)
{
    StretchFixture f;
    auto& clip = f.addStretchedClip (0.5);

    EditGraph::Options options;
    options.buildMissingProxiesNow = true;

    // Building only finds out what is missing; createMissingProxies() does the work, after which
    // the same graph reports nothing missing.
    auto first = EditGraph::build (*f.edit, options);
    EXPECT_TRUE (first->hasMissingProxies());
    EXPECT_TRUE (first->createMissingProxies());
    EXPECT_FALSE (first->hasMissingProxies());

    auto proxy = TimeStretchProxy::getProxyFileForClip (clip);
    auto madeAt = proxy.getLastModificationTime();
    // Lets time pass, so that a proxy written again would carry a later modification time than
    // madeAt.
    juce::Thread::sleep (20);

    auto second = EditGraph::build (*f.edit, options);
    EXPECT_FALSE (second->hasMissingProxies());
    EXPECT_TRUE (second->createMissingProxies());
    EXPECT_EQ (proxy.getLastModificationTime(), madeAt);
    EXPECT_EQ (f.proxiesFolder().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Everything the content depends on leads to another file.
    auto base = TimeStretchProxy::Params::forClip (clip);

    struct Case
    {
        const char* name;
        std::function<void (TimeStretchProxy::Params&)> change;
    };

    const Case cases[] =
    {
        { "speed",              [] (auto& p) { p.speedRatio = 0.75; } },
        { "offset",             [] (auto& p) { p.offset = 0.1; } },
        { "mode",               [] (auto& p) { p.mode = TimeStretcher::soundtouchNormal; } },
        { "source",             [&] (auto& p) { p.source = f.file ("other.wav"); } },
        { "source rewritten",   [] (auto& p) { p.sourceModificationTime = p.sourceModificationTime + juce::RelativeTime (1.0); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case changes a fresh copy, so it differs from the clip's own parameters in one
        // setting and the path has to react to that setting alone. The source's modification time
        // counts too: a source rewritten under the same name must not get the old stretch.
        auto changed = base;
        c.change (changed);
        EXPECT_NE (changed.getProxyFile (*f.engine), base.getProxyFile (*f.engine));
    }

    EXPECT_EQ (TimeStretchProxy::Params::forClip (clip).getProxyFile (*f.engine), proxy);
}

TEST (TimeStretchProxyTests, PlaybackIsSilentUntilTheBackgroundProxyIsDone)
{
    StretchFixture f;
    auto& clip = f.addStretchedClip (0.5);
    auto proxy = TimeStretchProxy::getProxyFileForClip (clip);

    bool rebuildAsked = false;
    // The callback writes to rebuildAsked by reference, so the flag is declared first and outlives
    // the trigger. It is set while messages are pumped below, and by then the proxy must be
    // complete.
    EditGraph::RebuildTrigger trigger (*f.edit, [&] { rebuildAsked = true; });

    auto before = EditGraph::build (*f.edit, {});
    EXPECT_FALSE (before->hasMissingProxies()) << "playback graphs leave the clip out instead";
    EXPECT_EQ (clip.getPlaybackFile().getFile(), clip.getCurrentSourceFile()) << "no proxy yet";

    EditGraph::Player silent (before, rate, 512);
    silent.prepare();
    // The clip runs from 1 s to 3 s, so at 1.5 s silence means that the clip was left out, not
    // that the player is in a gap.
    EXPECT_EQ (GraphFixture::play (silent, 1.5, 4800).getMagnitude (0, 4800), 0.0f);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return rebuildAsked; }, 30000));
    EXPECT_TRUE (proxy.existsAsFile());
    EXPECT_FALSE (ProxyRenderJob::isBeingMade (proxy));
    EXPECT_EQ (clip.getPlaybackFile().getFile(), proxy);

    // A graph built before the proxy existed has no place for the clip, so a new one is built
    // here. The limit of 0.4 leaves some room below the sine's peak of 0.5.
    EditGraph::Player after (EditGraph::build (*f.edit, {}), rate, 512);
    after.prepare();
    EXPECT_GT (GraphFixture::play (after, 1.5, 4800).getMagnitude (0, 4800), 0.4f);
}

TEST (TimeStretchProxyTests, ACancelledOrFailedProxyLeavesNoFile)
{
    StretchFixture f;
    auto& clip = f.addStretchedClip (0.5);
    auto params = TimeStretchProxy::Params::forClip (clip);

    int polls = 0;
    // The first two polls let the render go on and the third cancels it, so it is stopped after it
    // has begun. A render that polled less often would finish and fail this check.
    EXPECT_FALSE (TimeStretchProxy::render (*f.engine, params, [&] { return ++polls > 2; }));
    EXPECT_FALSE (params.getProxyFile (*f.engine).existsAsFile());
    // Counting the folder's files also catches a partial file left under some other name.
    EXPECT_EQ (f.proxiesFolder().getNumberOfChildFiles (juce::File::findFiles), 0);

    auto missing = params;
    missing.source = f.file ("missing.wav");
    EXPECT_FALSE (TimeStretchProxy::render (*f.engine, missing));
    EXPECT_EQ (f.proxiesFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (TimeStretchProxyTests, ADiskThatFillsUpWhileTheProxyIsWrittenLeavesNoProxy)
{
    StretchFixture f;
    auto& clip = f.addStretchedClip (0.5);
    auto params = TimeStretchProxy::Params::forClip (clip);
    auto proxy = params.getProxyFile (*f.engine);

    // The size of the complete proxy, made once and put aside.
    ASSERT_TRUE (TimeStretchProxy::render (*f.engine, params));
    const auto completeSize = proxy.getSize();
    // Two seconds at 48000 four-byte samples are 384000 bytes, and the header comes on top. Half
    // of the complete size therefore falls well inside the sample data.
    ASSERT_GT (completeSize, 2 * 48000 * 4);
    // A finished proxy left here would make the checks below find a file whatever the limited
    // renders did.
    ASSERT_TRUE (proxy.deleteFile());

    // Half-way the writer hears of it; in the last bytes only the closing file does.
    for (auto room : { completeSize / 2, completeSize - 8 })
    {
        SCOPED_TRACE (::testing::Message() << room << " of " << completeSize << " bytes");
        bool made = true;

        {
            // The limit holds for this scope only, so the checks run without it. The result is
            // declared outside and starts as true, so only a render that reports failure can pass.
            ScopedFileSizeLimit disk (room);
            ASSERT_TRUE (disk.isApplied());
            made = TimeStretchProxy::render (*f.engine, params);
        }

        EXPECT_FALSE (made);
        EXPECT_FALSE (proxy.existsAsFile());
        EXPECT_EQ (f.proxiesFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    }
}

TEST (TimeStretchProxyTests, ThumbnailsAreOutOfDateWhileTheProxyIsMadeAndThenShowIt)
{
    StretchFixture f;
    auto& clip = f.addStretchedClip (0.5);
    auto proxy = TimeStretchProxy::getProxyFileForClip (clip);

    juce::Component lane;
    SmartThumbnail thumbnail (*f.engine, clip.getPlaybackFile(), lane, f.edit.get());
    // No proxy exists yet, so the thumbnail shows the source. It has to be up to date first, or
    // its state after the job starts would prove nothing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! thumbnail.isOutOfDate(); }));

    // Both states are checked before any message is pumped: the job counts as running as soon as
    // it is started, and the thumbnail goes out of date although its own file has not changed.
    ASSERT_TRUE (ProxyRenderJob::startIfNeeded (*f.engine, TimeStretchProxy::Params::forClip (clip)));
    EXPECT_TRUE (ProxyRenderJob::isBeingMade (proxy));
    EXPECT_TRUE (thumbnail.isOutOfDate());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! ProxyRenderJob::isBeingMade (proxy); }, 30000));
    EXPECT_TRUE (proxy.existsAsFile());
    EXPECT_FALSE (ProxyRenderJob::isMakingProxyOf (clip.getCurrentSourceFile()));
    // The thumbnail has not been given the proxy yet; it counts as up to date again because the
    // job making a proxy of its source has ended.
    EXPECT_FALSE (thumbnail.isOutOfDate());

    // Ready: the clip's waveform is the stretched copy, twice as long.
    thumbnail.setNewFile (clip.getPlaybackFile());
    EXPECT_EQ (thumbnail.getFile().getFile(), proxy);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! thumbnail.isOutOfDate(); }));
    EXPECT_NEAR (thumbnail.getTotalLength(), 2.0, 0.01);
}

} // namespace voxlane_test
