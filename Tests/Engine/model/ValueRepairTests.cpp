/*
 * Loads edits, sets clip, fader and plugin values and renders audio, checking throughout that NaN,
 * infinite and out-of-range numbers end as usable ones. The cases follow such a number by its way
 * in: stored in the tree an edit is built from, passed to a setter, written into a live tree, or
 * given to the time-stretch renderer. The load cases rely on ValueTree being a shared handle, so a
 * test sees the repairs through the tree it handed over. The way in matters to the result, since
 * an infinity can become the default on one path and the nearest limit on another.
 */
#include "Engine/GraphFixture.h"
#include "Engine/PluginFixture.h"

#include "Engine/core/IDs.h"
#include "Engine/model/ValueRepair.h"
#include "Engine/playback/TimeStretchProxy.h"
#include "Support/MessagePump.h"

using namespace tracktion_engine;

namespace
{
    // An edit as a file holds one: a track with a clip and its volume plugin, the
    // master volume, the tempo and the transport. Each case sets one property.
    const char* editXml = R"(<EDIT fadeIn="0" fadeOut="1">
  <TRANSPORT position="3"/>
  <MASTERVOLUME><PLUGIN type="volume" id="2" volume="0.7408182" pan="0"/></MASTERVOLUME>
  <TEMPOSEQUENCE><TEMPO startBeat="0" bpm="120"/><TIMESIG numerator="4" denominator="4" startBeat="0"/></TEMPOSEQUENCE>
  <TRACK id="7" name="Mic1">
    <AUDIOCLIP id="30" name="take" source="take.wav" start="10" length="8" offset="2" speed="1" gain="0" pan="0" fadeIn="0" fadeOut="0"/>
    <PLUGIN type="volume" id="8" volume="0.7408182" pan="0"/>
  </TRACK>
</EDIT>)";

    // Names the element a case alters; elementOf turns it into a node of the parsed tree.
    enum class Where { edit, transport, master, tempo, clip, trackVolume };

    // Returns a handle to the node inside the given tree, not a copy, so a property set on the
    // result is set in the edit's state. getChildWithName takes the first match, which is enough
    // because editXml has one track holding one clip and one plugin.
    juce::ValueTree elementOf (const juce::ValueTree& edit, Where where)
    {
        switch (where)
        {
            case Where::edit:           return edit;
            case Where::transport:      return edit.getChildWithName (IDs::TRANSPORT);
            case Where::master:         return edit.getChildWithName (IDs::MASTERVOLUME).getChild (0);
            case Where::tempo:          return edit.getChildWithName (IDs::TEMPOSEQUENCE).getChildWithName (IDs::TEMPO);
            case Where::clip:           return edit.getChildWithName (IDs::TRACK).getChildWithName (IDs::AUDIOCLIP);
            case Where::trackVolume:    return edit.getChildWithName (IDs::TRACK).getChildWithName (IDs::PLUGIN);
        }

        return {};
    }

    // Passes the tree on as it is. Copying it here would break the callers, which read repaired
    // values back through handles they took before the edit was built.
    std::unique_ptr<Edit> makeEdit (Engine& engine, const juce::ValueTree& state)
    {
        return std::make_unique<Edit> (Edit::Options { engine, state, ProjectItemID (0, 1) });
    }
}

// Sets one bad value per case and expects one repair, in the tree and in the log. A property that
// editXml lacks, such as loopLength or pitchChange, is added by the case.
TEST (ValueRepair, AnEditPutsUnusableStoredNumbersRightAsItLoadsAndRecordsThem)
{
    struct Case
    {
        Where where;
        const char* property;
        const char* stored;
        double expected;
    };

    // Non-finite text gives the property's default, while a finite number out of range mostly
    // moves to the nearest limit: gain 60 becomes 24. Speeds of 0 and -2 and a tempo of 0 are
    // exceptions that take the default. Times stop at 172800 seconds, which is 48 hours. Both
    // fader values fit dB = 20 ln(volume) + 6: ln 0.7408182 is -0.3, giving 0 dB, and 0.9 gives 24
    // dB.
    const Case cases[] = {
        { Where::clip,          "offset",       "nan",      0.0 },
        { Where::clip,          "offset",       "-inf",     0.0 },
        { Where::clip,          "start",        "inf",      0.0 },
        { Where::clip,          "start",        "1e308",    172800.0 },
        { Where::clip,          "start",        "-4",       0.0 },
        { Where::clip,          "length",       "inf",      0.0 },
        { Where::clip,          "length",       "1e308",    172800.0 },
        { Where::clip,          "speed",        "1e300",    100.0 },
        { Where::clip,          "speed",        "1e6",      100.0 },
        { Where::clip,          "speed",        "0",        1.0 },
        { Where::clip,          "speed",        "-2",       1.0 },
        { Where::clip,          "speed",        "nan",      1.0 },
        { Where::clip,          "gain",         "inf",      0.0 },
        { Where::clip,          "gain",         "-1e9",     -100.0 },
        { Where::clip,          "gain",         "60",       24.0 },
        { Where::clip,          "pan",          "nan",      0.0 },
        { Where::clip,          "pan",          "-3",       -1.0 },
        { Where::clip,          "fadeIn",       "nan",      0.0 },
        { Where::clip,          "fadeOut",      "-1",       0.0 },
        { Where::clip,          "loopLength",   "inf",      0.0 },
        { Where::clip,          "pitchChange",  "1e9",      48.0 },
        { Where::edit,          "fadeIn",       "nan",      0.0 },
        { Where::edit,          "fadeOut",      "inf",      0.0 },
        { Where::transport,     "position",     "nan",      0.0 },
        { Where::transport,     "loopPoint2",   "1e300",    172800.0 },
        { Where::tempo,         "bpm",          "nan",      120.0 },
        { Where::tempo,         "bpm",          "0",        120.0 },
        { Where::tempo,         "bpm",          "1e9",      300.0 },
        { Where::master,        "volume",       "inf",      0.7408182 },    // 0 dB
        { Where::master,        "pan",          "nan",      0.0 },
        { Where::trackVolume,   "volume",       "nan",      0.7408182 },
        { Where::trackVolume,   "volume",       "1e30",     std::exp (0.9) },   // +24 dB on the fader law
        { Where::trackVolume,   "volume",       "-1",       0.0 },
        { Where::trackVolume,   "pan",          "5",        1.0 },
    };

    voxlane_test::TestEngine engine;

    for (auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.property << "=\"" << c.stored << "\"");

        // Parsed afresh for each case, because loading writes repairs into the tree and the log
        // must hold this case's repair alone.
        auto state = juce::ValueTree::fromXml (editXml);
        auto element = elementOf (state, c.where);
        element.setProperty (c.property, juce::String (c.stored), nullptr);

        auto edit = makeEdit (*engine, state);

        auto repaired = (double) element[c.property];
        EXPECT_NEAR (repaired, c.expected, 1.0e-6);

        auto& log = edit->getValuesRepairedOnLoad();
        // A count of exactly one also shows that the other numbers in editXml pass untouched. It
        // is an ASSERT because the next lines index the first entry.
        ASSERT_EQ (log.size(), 1);
        EXPECT_EQ (log.getRepairs()[0].property, c.property);
        // The log keeps the text as it was stored, for example "1e308", not the 172800 that
        // replaced it.
        EXPECT_EQ (log.getRepairs()[0].was, c.stored);
        EXPECT_TRUE (log.describe().contains (c.property));

        // Not an edit of the user's: nothing to undo, nothing changed.
        voxlane_test::pumpMessagesFor (10);
        EXPECT_FALSE (edit->getUndoManager().canUndo());
        EXPECT_FALSE (edit->hasChangedSinceSaved());
    }

    // Usable values, negative offsets included, are left exactly as they are.
    auto state = juce::ValueTree::fromXml (editXml);
    elementOf (state, Where::clip).setProperty ("offset", "-1.5", nullptr);
    // Taken before the edit is built, since the edit works on this same tree. Only the clip's
    // element is compared, so nothing is claimed about the rest.
    auto before = elementOf (state, Where::clip).toXmlString();
    auto edit = makeEdit (*engine, state);
    EXPECT_TRUE (edit->getValuesRepairedOnLoad().isEmpty());
    EXPECT_EQ (elementOf (state, Where::clip).toXmlString(), before);
}

TEST (ValueRepair, APluginParameterThatIsNotANumberTakesItsDefaultOnLoad)
{
    voxlane_test::PluginFixture f;
    // A copy, so that the fixture's own edit does not share the tree that the second edit repairs.
    auto state = f.edit->state.createCopy();
    juce::ValueTree gain (IDs::PLUGIN);
    gain.setProperty (IDs::type, "testgain", nullptr);
    gain.setProperty ("gain", "inf", nullptr);
    gain.setProperty ("threshold", "nan", nullptr);
    // Appended last in the first track, which is why the plugin is later fetched as the last one
    // of audio track 0.
    state.getChildWithName (IDs::TRACK).appendChild (gain, nullptr);

    auto edit = f.makeEdit (state);
    // The gain's range is 0 to 2, yet infinity gives the default 1 and not the upper limit 2.
    EXPECT_EQ ((float) gain["gain"], 1.0f);
    EXPECT_EQ ((float) gain["threshold"], -40.0f);
    EXPECT_EQ (edit->getValuesRepairedOnLoad().size(), 2);

    auto* plugin = dynamic_cast<voxlane_test::TestGainPlugin*> (getAudioTracks (*edit)[0]->pluginList->getPlugins().getLast().get());
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->gainParam->getCurrentValue(), 1.0f);

    // Written later, straight into the tree, it reads as the default too.
    gain.setProperty ("gain", std::numeric_limits<double>::quiet_NaN(), nullptr);
    // Loading is over by now, so this covers the route from the property through the cached value
    // to the attached parameter.
    EXPECT_EQ (plugin->gainParam->getCurrentValue(), 1.0f);
}

TEST (ValueRepair, SettersAndDirectWritesNeverLetANumberThatIsNotOneThrough)
{
    voxlane_test::GraphFixture f;
    // No source file is given, so no source length limits the clip. The offset of 1 second counts
    // in the length check further down.
    auto& clip = f.addClip ({}, 10.0, 5.0, 1.0);
    auto* volume = f.track().getVolumePlugin();
    ASSERT_NE (volume, nullptr);

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case { const char* name; std::function<void()> set; };
    const Case cases[] = {
        { "start nan",          [&] { clip.setStart (nan, false, true); } },
        { "start nan, sync",    [&] { clip.setStart (nan, true, false); } },
        { "end nan",            [&] { clip.setEnd (nan, false); } },
        { "length nan",         [&] { clip.setLength (nan, false); } },
        { "offset nan",         [&] { clip.setOffset (nan); } },
        { "position nan",       [&] { clip.setPosition ({ { nan, nan }, nan }); } },
        { "gain nan",           [&] { clip.setGainDB ((float) nan); } },
        { "pan nan",            [&] { clip.setPan ((float) nan); } },
        { "speed nan",          [&] { clip.setSpeedRatio (nan); } },
        { "fade in nan",        [&] { clip.setFadeIn (nan); } },
        { "fade out nan",       [&] { clip.setFadeOut (nan); } },
        { "fader nan",          [&] { volume->setSliderPos ((float) nan); } },
        { "fader dB nan",       [&] { volume->setVolumeDb ((float) nan); } },
        { "fader pan nan",      [&] { volume->setPan ((float) nan); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The whole edit is compared, so a NaN that reaches some other property through a setter
        // shows up too. A new snapshot per case keeps one failure from spreading to the next.
        auto before = f.edit->state.toXmlString();
        c.set();
        EXPECT_EQ (f.edit->state.toXmlString(), before);
    }

    // Infinities and absurd numbers are clamped.
    clip.setStart (inf, false, true);
    EXPECT_EQ (clip.getPosition().getStart(), 172800.0);
    clip.setLength (1.0e308, true);
    // The start has just been moved to 172800, yet a length of 172799 is still accepted: the limit
    // does not shrink as the start grows.
    EXPECT_EQ (clip.getPosition().getLength(), 172800.0 - 1.0);   // less the offset: no source, so the edit's maximum
    clip.setGainDB ((float) inf);
    EXPECT_EQ (clip.getGainDB(), 24.0f);
    clip.setSpeedRatio (1.0e300);
    EXPECT_EQ (clip.getSpeedRatio(), 100.0);
    clip.setSpeedRatio (0.0);
    // Differs from loading, where a stored speed of 0 becomes 1: the setter clamps to the lowest
    // speed.
    EXPECT_EQ (clip.getSpeedRatio(), 0.01);

    // Whatever is written straight into the tree, the model reads a usable number.
    struct Direct { juce::ValueTree element; const char* property; std::function<double()> read; double expected; };
    // Infinity reads as the default here, although setStart clamped it to 172800 above. The clip
    // still has that start, a gain of 24 and a speed of 0.01 from the setters, so a stale value
    // could not pass for the default.
    const Direct direct[] = {
        { clip.state,   "start",    [&] { return clip.getPosition().getStart(); },    0.0 },
        { clip.state,   "length",   [&] { return clip.getPosition().getLength(); },   0.0 },
        { clip.state,   "offset",   [&] { return clip.getPosition().getOffset(); },   0.0 },
        { clip.state,   "gain",     [&] { return clip.getGainDB(); },                 0.0 },
        { clip.state,   "pan",      [&] { return clip.getPan(); },                    0.0 },
        { clip.state,   "speed",    [&] { return clip.getSpeedRatio(); },             1.0 },
        { clip.state,   "fadeIn",   [&] { return clip.getFadeIn(); },                 0.0 },
        { volume->state, "volume",  [&] { return volume->getSliderPos(); },           0.7408182 },
        { volume->state, "pan",     [&] { return volume->getPan(); },                 0.0 },
    };

    for (auto& d : direct)
    {
        for (auto value : { nan, inf })
        {
            SCOPED_TRACE (::testing::Message() << d.property << " = " << value);
            // The table is const and setProperty is not, so the handle is copied; it still refers
            // to the same node.
            auto element = d.element;
            element.setProperty (d.property, value, nullptr);
            EXPECT_NEAR (d.read(), d.expected, 1.0e-6);
        }
    }

    // The loop wrote infinity last to both the start and the length of the clip, and the edit's
    // length is worked out with that clip in place.
    EXPECT_TRUE (std::isfinite (f.edit->getLength()));
}

TEST (ValueRepair, ARenderOfAnEditWithUnusableNumbersIsFiniteAndPlaysAtTheDefaults)
{
    voxlane_test::GraphFixture f;
    // A constant level makes any change of gain, pan or fade visible in a single sample.
    auto source = voxlane_test::writeConstantWav (f.file ("level.wav"), { 48000.0, 1, 32, 4.0 }, 0.25f);

    auto xml = juce::String (R"(<EDIT fadeIn="nan" fadeOut="inf">
  <MASTERVOLUME><PLUGIN type="volume" id="2" volume="nan" pan="nan"/></MASTERVOLUME>
  <TRACK id="7" name="Mic1">
    <AUDIOCLIP id="30" name="take" source="SOURCE" start="0" length="1" offset="nan" speed="1" gain="inf" pan="nan" fadeIn="nan" fadeOut="inf"/>
    <AUDIOCLIP id="31" name="fast" source="SOURCE" start="1" length="1" offset="0" speed="1e6" elastiqueMode="0"/>
    <AUDIOCLIP id="32" name="stretched" source="SOURCE" start="1.5" length="0.5" offset="0" speed="1e300" elastiqueMode="4"/>
    <PLUGIN type="volume" id="8" volume="inf" pan="nan"/>
  </TRACK>
</EDIT>)").replace ("SOURCE", source.getFullPathName());

    f.edit = makeEdit (*f.engine, juce::ValueTree::fromXml (xml));
    // Two edit fades, two master values, five on the first clip, one speed on each of the other
    // two clips and two on the track's fader: 2 + 2 + 5 + 1 + 1 + 2 = 13.
    EXPECT_EQ (f.edit->getValuesRepairedOnLoad().size(), 13);

    const double rate = 48000.0;
    // Runs half a second past the last clip's end at 2 s, so the finite check covers the silence
    // after it as well.
    auto out = f.render (0.0, 2.5, rate);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << "channel " << ch << ", sample " << i;

    // The first clip at 0 dB, centred, through faders at 0 dB, without fades.
    for (auto i : { 0, 12000, 47999 })
    {
        // First, middle and last samples of the one-second clip: a fade left at either end would
        // pull the outer ones below 0.25.
        EXPECT_NEAR (out.getSample (0, i), 0.25f, 1.0e-4f) << i;
        EXPECT_NEAR (out.getSample (1, i), 0.25f, 1.0e-4f) << i;
    }

    // The second plays its four seconds of source at speed 100 (0.04 s), then nothing.
    EXPECT_NEAR (out.getSample (0, (int) (1.02 * rate)), 0.25f, 1.0e-3f);
    // The second clip starts at 1 s and its source is used up at 1.04 s, so 1.02 s falls inside
    // the sound and 1.3 s after it. Both lie before 1.5 s, where the third clip begins to overlap.
    EXPECT_EQ (out.getSample (0, (int) (1.3 * rate)), 0.0f);
}

TEST (ValueRepair, AProxyForASpeedOutsideTheClipLimitsIsRefused)
{
    voxlane_test::GraphFixture f;
    auto source = voxlane_test::writeConstantWav (f.file ("level.wav"), { 48000.0, 1, 32, 1.0 }, 0.25f);

    // NaN needs its own case because it compares false with both limits, so a test for "too low or
    // too high" alone would let it through.
    for (auto speed : { 1.0e300, 1.0e6, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (speed);
        TimeStretchProxy::Params p;
        p.source = source;
        p.sourceModificationTime = source.getLastModificationTime();
        p.speedRatio = speed;
        // Calls the renderer directly, since a clip's getter would already have replaced the bad
        // speed.
        EXPECT_FALSE (TimeStretchProxy::render (*f.engine, p));
        EXPECT_FALSE (p.getProxyFile (*f.engine).existsAsFile());
    }
}
