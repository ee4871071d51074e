// The noise gate: its signal path sample by sample, its parameters as other
// code finds them, its state in the edit, and what it does to real audio in an
// offline render.

#include <gtest/gtest.h>

#include "Effects/NoiseGatePlugin.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/plugins/PluginCache.h"
#include "Engine/plugins/PluginList.h"
#include "Engine/plugins/PluginManager.h"
#include "Engine/render/EditRenderJob.h"
#include "Engine/render/RenderOptions.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{
namespace
{

using namespace tracktion_engine;

/** Runs a constant level through the processor, one channel per value, and
    returns what the first channel gave for the last sample. */
float feed (NoiseGateProcessor& gate, std::vector<float> channelValues, int numSamples)
{
    // These buffers own the samples that the raw pointers below refer to, so they must live until
    // the process call has returned.
    std::vector<std::vector<float>> data;

    for (auto v : channelValues)
        data.emplace_back ((size_t) numSamples, v);

    std::vector<float*> pointers;

    for (auto& d : data)
        pointers.push_back (d.data());

    // Input and output are the same arrays, so the gate works in place and its result replaces the
    // level. Envelope, gain and gate state stay in the processor, so successive calls on one gate
    // continue a single signal.
    gate.process (pointers.data(), pointers.data(), (int) pointers.size(), numSamples);
    // back() on an empty vector is undefined, so an empty block returns 0 without touching the
    // buffer.
    return numSamples > 0 ? data[0].back() : 0.0f;
}

/** A gate whose envelope and gain follow at once: every time is far below one
    sample at 1 kHz, so the coefficients are 1. */
std::unique_ptr<NoiseGateProcessor> makeInstantGate (float thresholdDb)
{
    // The sample rate is set before the times, because a time only means a number of samples once
    // the rate is known: 0.0003 s at 1 kHz is 0.3 of a sample. Tests that study one time constant
    // raise just that one afterwards and leave the other three instant.
    auto gate = std::make_unique<NoiseGateProcessor>();
    gate->setSampleRate (1000.0f);

    // The loop deduces one element type from the braced list, so all four setters must keep the
    // same signature or this stops compiling. The parentheses around the member access are needed
    // because a call binds tighter than the member pointer operator.
    for (auto set : { &NoiseGateProcessor::setRectifierAttack, &NoiseGateProcessor::setRectifierRelease,
                      &NoiseGateProcessor::setGateAttack, &NoiseGateProcessor::setGateRelease })
        ((*gate).*set) (0.0003f);

    gate->setThresholdDb (thresholdDb);
    return gate;
}

// The floor of 1e-12 turns silence into -240 dB instead of minus infinity, so comparisons stay
// finite. A gain of 0.1 gives -20 dB.
double levelDb (float gain)     { return 20.0 * std::log10 (std::max (1.0e-12, (double) std::abs (gain))); }

//==============================================================================
TEST (NoiseGateProcessor, OpensAboveElevenTenthsOfTheThresholdAndClosesBelowNineTenths)
{
    // Each step: a level held for 10 samples, then whether the signal passes.
    struct Step { float level; bool passes; };
    // The steps of a case run in order on one gate, so each starts from the open or shut state the
    // step before left behind.
    struct Case { const char* name; float thresholdDb; std::vector<Step> steps; };

    // A threshold of -40 dB is 0.01 linear, so the gate opens above 0.011 and closes below 0.009;
    // between them it keeps its state, which is why 0.0105 stays shut on a new gate while 0.0095
    // passes on an open one. At -20 dB the limits are 0.11 and 0.09, and at 0 dB the gate opens
    // only above 1.1.
    const Case cases[] =
    {
        { "a new gate stays shut just above the threshold", -40.0f, { { 0.0105f, false } } },
        { "-40 dB opens above 0.011", -40.0f, { { 0.0105f, false }, { 0.0115f, true } } },
        { "an open gate holds down to 0.009", -40.0f, { { 0.02f, true }, { 0.0095f, true }, { 0.0085f, false } } },
        { "a shut gate stays shut in the hysteresis band", -40.0f, { { 0.02f, true }, { 0.005f, false }, { 0.0105f, false } } },
        { "0 dB needs more than full scale", 0.0f, { { 1.0f, false }, { 1.09f, false }, { 1.2f, true } } },
        { "-20 dB", -20.0f, { { 0.105f, false }, { 0.115f, true }, { 0.085f, false } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto gate = makeInstantGate (c.thresholdDb);

        for (auto& step : c.steps)
        {
            SCOPED_TRACE (step.level);
            // With all coefficients at 1, ten samples are plenty for envelope and gain to settle,
            // so the last output is either the input level or zero.
            auto out = feed (*gate, { step.level }, 10);
            EXPECT_NEAR (step.passes ? step.level : 0.0f, out, 1.0e-6f);
        }
    }
}

TEST (NoiseGateProcessor, OppositePolarityChannelsCancelAndKeepTheGateShut)
{
    // Each channel alone is 50 times the threshold of 0.01, but 0.5 and -0.5 add up to 0 before
    // the level is measured.
    auto gate = makeInstantGate (-40.0f);
    // Exact equality is possible because the gain has stayed at its starting value of 0 for all
    // 100 samples.
    EXPECT_EQ (0.0f, feed (*gate, { 0.5f, -0.5f }, 100));
    EXPECT_EQ (0.0f, gate->getGateState());

    // The same level in phase opens it: the detector hears the sum, 1.0.
    EXPECT_NEAR (0.5f, feed (*gate, { 0.5f, 0.5f }, 10), 1.0e-6f);
}

TEST (NoiseGateProcessor, GainApproachesTheNewStateExponentiallyOverTheGateLength)
{
    // The rectifier stays instant, so the input of 1.0 opens the gate on the very first sample and
    // only the gain is left to move.
    auto gate = makeInstantGate (-40.0f);
    // One over 10 samples gives a coefficient of 0.1 for the gain.
    gate->setGateAttack (0.010f);     // 10 samples at 1 kHz

    // With an input of 1.0 the output equals the gain itself, so the curve can be read straight
    // from the samples.
    std::vector<float> input (4, 1.0f), output (4);
    const float* in[] = { input.data() };
    float* out[] = { output.data() };
    gate->process (in, out, 1, 4);

    // 1 - 0.9^n, not a linear ramp of 0.1 per sample.
    EXPECT_NEAR (0.1f, output[0], 1.0e-6f);
    // Each sample covers a tenth of the distance that is left: 0.1 + 0.1 * 0.9 = 0.19, then 0.19 +
    // 0.1 * 0.81 = 0.271, then 0.271 + 0.1 * 0.729 = 0.3439.
    EXPECT_NEAR (0.19f, output[1], 1.0e-6f);
    EXPECT_NEAR (0.271f, output[2], 1.0e-6f);
    EXPECT_NEAR (0.3439f, output[3], 1.0e-6f);
}

TEST (NoiseGateProcessor, EnvelopeFollowsWithTheRectifierTimeConstant)
{
    auto gate = makeInstantGate (-90.0f);
    gate->setRectifierAttack (0.004f);      // 4 samples at 1 kHz: coefficient 0.25

    // Blocks of one sample let the envelope be read after each step. It starts at 0 and moves a
    // quarter of the way to 1.0, which is 0.25.
    feed (*gate, { 1.0f }, 1);
    EXPECT_NEAR (0.25f, gate->getEnvelope(), 1.0e-6f);
    feed (*gate, { 1.0f }, 1);
    // The second block carries on from 0.25: a quarter of the remaining 0.75 is 0.1875, giving
    // 0.4375. A processor that cleared its envelope between blocks would give 0.25 again.
    EXPECT_NEAR (0.4375f, gate->getEnvelope(), 1.0e-6f);

    // The release side is instant here: the envelope drops straight to the input.
    feed (*gate, { 0.1f }, 1);
    EXPECT_NEAR (0.1f, gate->getEnvelope(), 1.0e-6f);
}

TEST (NoiseGateProcessor, AnEmptyBlockChangesNothing)
{
    auto gate = makeInstantGate (-40.0f);
    // The gate is opened first so that envelope, gain and state are all away from zero, and a
    // reset by the empty block would show.
    feed (*gate, { 0.5f }, 10);
    auto envelope = gate->getEnvelope(), gain = gate->getGain(), state = gate->getGateState();

    // The level of 0 is not heard, as no sample carries it. If the gate took even one sample of
    // it, the instant release would drop the envelope to 0.
    feed (*gate, { 0.0f }, 0);

    EXPECT_EQ (envelope, gate->getEnvelope());
    EXPECT_EQ (gain, gate->getGain());
    EXPECT_EQ (state, gate->getGateState());
}

TEST (NoiseGateProcessor, ExpanderGainIsTheCubeOfTheLevelBelowTheThreshold)
{
    struct Case { float level; float expectedGain; };
    // Below the threshold of 0.01 the gain is (level / threshold) cubed: 0.005 gives 0.5 cubed =
    // 0.125, and 0.0025 gives 0.25 cubed = 0.015625. At the threshold and above it the gain stays
    // at 1.
    const Case cases[] = { { 0.01f, 1.0f }, { 0.02f, 1.0f }, { 0.005f, 0.125f }, { 0.0025f, 0.015625f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        auto gate = makeInstantGate (-40.0f);
        gate->setExpanderMode (true);
        auto out = feed (*gate, { c.level }, 5);
        // Dividing the output by the input recovers the gain, which needs every level in the table
        // to be non-zero.
        EXPECT_NEAR (c.expectedGain, out / c.level, 1.0e-4f);
    }
}

TEST (NoiseGateProcessor, SwitchingTheExpanderEitherWayClosesTheGate)
{
    for (bool toExpander : { true, false })
    {
        SCOPED_TRACE (toExpander);
        auto gate = makeInstantGate (-40.0f);
        // The gate is first put into the mode opposite to the target, so the call under test is a
        // real change and not a repeat of the current setting.
        gate->setExpanderMode (! toExpander);
        feed (*gate, { 0.5f }, 10);
        // A tolerance of 0 asks for an exact match. The state is 1 only in gate mode; the expander
        // leaves it at 0 even for a loud signal. When leaving the expander, it is therefore the
        // gain, not the state, that shows the closing.
        ASSERT_NEAR (toExpander ? 1.0f : 0.0f, gate->getGateState(), 0.0f);

        gate->setExpanderMode (toExpander);
        EXPECT_EQ (0.0f, gate->getGateState());
        EXPECT_EQ (0.0f, gate->getGain());
        EXPECT_GT (gate->getEnvelope(), 0.0f) << "the envelope is kept";
    }
}

TEST (NoiseGateProcessor, SettingsAreClampedAndNonFiniteOnesIgnored)
{
    NoiseGateProcessor gate;
    // 25 dB is held to the upper limit of 0 dB, a linear 1.0, and -200 dB to the lower limit of
    // -90 dB, which is 10^(-90 / 20) = 3.1623e-5.
    gate.setThresholdDb (25.0f);
    EXPECT_FLOAT_EQ (1.0f, gate.getLinearThreshold());
    gate.setThresholdDb (-200.0f);
    EXPECT_NEAR (3.1623e-5f, gate.getLinearThreshold(), 1.0e-8f);
    // NaN must leave the last valid setting in place. The threshold is at its lower limit here, so
    // a fallback to another value would be noticed.
    gate.setThresholdDb (std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (3.1623e-5f, gate.getLinearThreshold(), 1.0e-8f);
}

//==============================================================================
/** An engine with the gate registered and an edit of one audio track. */
class NoiseGatePluginTest  : public ::testing::Test
{
protected:
    NoiseGatePluginTest()
    {
        // The type has to be registered before anything asks for it by name: addGate does so
        // through the plugin cache, and a reloaded edit has to recreate the gate from its saved
        // state.
        engine->getPluginManager().createBuiltInType<NoiseGatePlugin>();
        edit = makeEdit ({});
        // track() takes the first element without checking, so there has to be one audio track
        // before a test calls it.
        edit->ensureNumberOfAudioTracks (1);
    }

    // The fresh edit and the reloaded one are both built here with the same options, so they
    // differ only in the state they start from.
    std::unique_ptr<Edit> makeEdit (const juce::ValueTree& state) const
    {
        return std::make_unique<Edit> (Edit::Options { *engine, state, ProjectItemID (0, 1) });
    }

    // The track is looked up in the current edit on each call, so this still works after a test
    // has replaced the edit. A reference kept from before the replacement would not.
    AudioTrack& track() const     { return *getAudioTracks (*edit)[0]; }

    // Appends the gate to the end of the track's plugin list, which keeps it alive after the local
    // pointer is gone. The result is null if the cache gives no plugin or one of another class, so
    // callers assert on it before use. The raw pointer is good only as long as the edit lives.
    NoiseGatePlugin* addGate()
    {
        auto p = edit->getPluginCache().createNewPlugin ("noisegate", {});
        auto* gate = dynamic_cast<NoiseGatePlugin*> (p.get());

        if (gate != nullptr)
            track().pluginList->insertPlugin (p, track().pluginList->size(), nullptr);

        return gate;
    }

    // Members are destroyed in reverse order, so the edit goes first and the engine it refers to
    // goes last. Moving the engine below the edit would break that.
    TestEngine engine;
    TemporaryFolder folder;
    std::unique_ptr<Edit> edit;
};

TEST_F (NoiseGatePluginTest, ParametersByIdentifierInOrderWithTheirRangesAndDefaults)
{
    auto* gate = addGate();
    ASSERT_NE (nullptr, gate);

    EXPECT_EQ (juce::String ("noisegate"), gate->getPluginType());
    EXPECT_EQ (juce::String ("NoiseGate"), gate->getName());
    EXPECT_EQ (juce::String ("NG"), gate->getShortName (2));
    EXPECT_EQ (juce::String ("NoiseGate Plugin"), gate->getSelectableDescription());

    struct Expected { const char* id; const char* name; float low, high, defaultValue; };
    // The rows stand in index order, because the loop compares each one with the parameter at the
    // same index as well as with the one found by identifier. Times are in seconds, the threshold
    // is in dB.
    const Expected expected[] =
    {
        { "rectattack",  "Rectifier Attack Time",  0.0003f, 1.0f, 0.0003f },
        { "rectrelease", "Rectifier Release Time", 0.0003f, 1.0f, 0.1f },
        { "gateattack",  "Gate Attack Time",       0.0003f, 1.0f, 0.005f },
        { "gaterelease", "Gate Release Time",      0.0003f, 1.0f, 0.1f },
        { "threshold",   "Threshold",              -90.0f,  0.0f, -40.0f },
    };

    // The count is asserted, not just expected, so the loop below does not run on a list of
    // another length.
    ASSERT_EQ (5, gate->getNumAutomatableParameters());

    for (int i = 0; i < 5; ++i)
    {
        auto& e = expected[i];
        SCOPED_TRACE (e.id);
        auto param = gate->getAutomatableParameterByID (e.id);
        ASSERT_TRUE (param != nullptr);
        // Both lookups must lead to the same object, not merely to two parameters with equal
        // values.
        EXPECT_EQ (param.get(), gate->getAutomatableParameter (i));
        EXPECT_EQ (juce::String (e.name), param->getParameterName());
        EXPECT_FLOAT_EQ (e.low, param->getValueRange().start);
        EXPECT_FLOAT_EQ (e.high, param->getValueRange().end);
        EXPECT_FLOAT_EQ (e.defaultValue, param->getCurrentValue());
    }

    // The expander switch is a plain property of the state, not an automatable parameter, so a
    // search by identifier finds nothing although the mode itself exists.
    EXPECT_TRUE (gate->getAutomatableParameterByID ("expandermode") == nullptr);
    EXPECT_FALSE (gate->expanderMode.get());
}

TEST_F (NoiseGatePluginTest, ValuesAsTextAndBack)
{
    auto* gate = addGate();
    ASSERT_NE (nullptr, gate);
    auto time = gate->getAutomatableParameterByID ("gateattack");
    auto threshold = gate->getAutomatableParameterByID ("threshold");

    // Times are held in seconds but shown in milliseconds with one decimal, so 0.025 becomes 25.0
    // ms.
    EXPECT_EQ (juce::String ("25.0 ms"), time->valueToString (0.025f));
    EXPECT_EQ (juce::String ("0.3 ms"), time->valueToString (0.0003f));
    EXPECT_EQ (juce::String ("-45.00 dB"), threshold->valueToString (-45.0f));

    // Typed times are read as milliseconds and divided by 1000; a leading space and the unit are
    // ignored. Text without a number gives 0, which lies below the range's lower end of 0.0003. No
    // range is applied at this stage, so a threshold typed as 25 comes back as 25.
    EXPECT_FLOAT_EQ (0.025f, time->stringToValue ("25"));
    EXPECT_FLOAT_EQ (0.0125f, time->stringToValue (" 12.5 ms"));
    EXPECT_FLOAT_EQ (0.0f, time->stringToValue ("fast"));
    EXPECT_FLOAT_EQ (25.0f, threshold->stringToValue ("25"));
}

TEST_F (NoiseGatePluginTest, AParameterSetByIdentifierReachesTheStateAndTheProcessor)
{
    auto* gate = addGate();
    ASSERT_NE (nullptr, gate);
    // A new transaction separates the coming change from the insertion of the plugin, so the undo
    // below takes back the threshold and not the gate.
    edit->getUndoManager().beginNewTransaction();

    gate->getAutomatableParameterByID ("threshold")->setParameter (-20.0f, juce::dontSendNotification);
    // Nothing is pumped or flushed in between: the property and the processor have to follow
    // within the call. -20 dB is a linear 0.1.
    EXPECT_FLOAT_EQ (-20.0f, (float) gate->state["threshold"]);
    EXPECT_NEAR (0.1f, gate->getProcessor().getLinearThreshold(), 1.0e-6f);

    // Undo takes it back through the state.
    edit->getUndoManager().undo();
    // A default is not written to the state, so the property did not exist before the change. Undo
    // removes it again, and the processor returns to the default of -40 dB, a linear 0.01.
    EXPECT_FALSE (gate->state.hasProperty ("threshold"));
    EXPECT_NEAR (0.01f, gate->getProcessor().getLinearThreshold(), 1.0e-7f);

    // A threshold typed as 25 is kept in the state as it stands, and the gate clamps it.
    gate->state.setProperty ("threshold", 25.0f, nullptr);
    EXPECT_FLOAT_EQ (25.0f, (float) gate->state["threshold"]);
    EXPECT_FLOAT_EQ (1.0f, gate->getProcessor().getLinearThreshold());

    // The property is written straight into the tree, so the processor has to react to the state
    // itself and not just to a setter of the plugin.
    gate->state.setProperty ("expandermode", true, nullptr);
    EXPECT_TRUE (gate->getProcessor().isExpanderMode());
}

TEST_F (NoiseGatePluginTest, StateSurvivesSavingAndReloading)
{
    auto* gate = addGate();
    ASSERT_NE (nullptr, gate);
    gate->getAutomatableParameterByID ("rectattack")->setParameter (0.0417755f, juce::dontSendNotification);
    gate->getAutomatableParameterByID ("gaterelease")->setParameter (0.1539082f, juce::dontSendNotification);
    gate->getAutomatableParameterByID ("threshold")->setParameter (-45.0f, juce::dontSendNotification);
    gate->expanderMode = true;

    // The edit is turned into text before it is destroyed, so the second edit shares no tree with
    // the first.
    auto saved = edit->state.toXmlString();
    // From here on the gate pointer dangles, which is why the plugin is searched for again in the
    // new edit.
    edit.reset();
    edit = makeEdit (juce::ValueTree::fromXml (saved));

    auto* reloaded = track().pluginList->findFirstPluginOfType<NoiseGatePlugin>();
    ASSERT_NE (nullptr, reloaded);
    EXPECT_FLOAT_EQ (0.0417755f, reloaded->getAutomatableParameterByID ("rectattack")->getCurrentValue());
    // This parameter was not set before saving, so it has to come back with its default.
    EXPECT_FLOAT_EQ (0.1f, reloaded->getAutomatableParameterByID ("rectrelease")->getCurrentValue());
    EXPECT_FLOAT_EQ (0.1539082f, reloaded->getAutomatableParameterByID ("gaterelease")->getCurrentValue());
    EXPECT_FLOAT_EQ (-45.0f, reloaded->getAutomatableParameterByID ("threshold")->getCurrentValue());
    EXPECT_TRUE (reloaded->expanderMode.get());
    // The processor must be set up from the loaded state as well, without a parameter being
    // touched first: -45 dB is 10^(-45 / 20) = 0.0056234.
    EXPECT_TRUE (reloaded->getProcessor().isExpanderMode());
    EXPECT_NEAR (0.0056234f, reloaded->getProcessor().getLinearThreshold(), 1.0e-6f);
}

TEST_F (NoiseGatePluginTest, RestoringAStateResetsExactlyThePropertiesItLacks)
{
    auto* gate = addGate();
    ASSERT_NE (nullptr, gate);

    // All the values are moved off their defaults first; one left alone would pass the checks
    // below even if restoring did nothing to it.
    for (auto id : { "rectattack", "rectrelease", "gateattack", "gaterelease" })
        gate->getAutomatableParameterByID (id)->setParameter (0.5f, juce::dontSendNotification);

    gate->getAutomatableParameterByID ("threshold")->setParameter (-10.0f, juce::dontSendNotification);
    gate->expanderMode = true;

    // The preset names only the gate attack and the threshold. The other three times and the
    // expander mode are missing from it and must fall back to their defaults.
    juce::ValueTree preset ("PLUGIN");
    preset.setProperty ("type", "noisegate", nullptr);
    preset.setProperty ("gateattack", 0.02f, nullptr);
    preset.setProperty ("threshold", -60.0f, nullptr);

    gate->restorePluginStateFromValueTree (preset);

    auto value = [gate] (const char* id) { return gate->getAutomatableParameterByID (id)->getCurrentValue(); };
    EXPECT_FLOAT_EQ (0.0003f, value ("rectattack"));
    EXPECT_FLOAT_EQ (0.1f, value ("rectrelease"));
    EXPECT_FLOAT_EQ (0.02f, value ("gateattack"));
    EXPECT_FLOAT_EQ (0.1f, value ("gaterelease"));
    EXPECT_FLOAT_EQ (-60.0f, value ("threshold"));
    EXPECT_FALSE (gate->expanderMode.get());
    // The reset removes the property instead of writing the default value into the state.
    EXPECT_FALSE (gate->state.hasProperty ("rectattack"));
    EXPECT_FALSE (gate->getProcessor().isExpanderMode());
    EXPECT_NEAR (0.001f, gate->getProcessor().getLinearThreshold(), 1.0e-7f);
}

TEST_F (NoiseGatePluginTest, OfflineRenderGatesTheQuietPartAndMatchesTheProcessorSampleForSample)
{
    constexpr double rate = 48000.0;
    const int second = 48000, total = 3 * second;

    // One second of a 1 kHz tone at -20 dBFS, then two seconds of it at -60 dBFS.
    juce::AudioBuffer<float> source (1, total);

    // One period is 48 samples, so a half second window holds exactly 500 periods and a sample
    // falls on each peak. The threshold of -45 dB is about 0.0056: the loud part is far above it,
    // while the quiet part stays below the closing point even when both channels add up to 0.002.
    for (int i = 0; i < total; ++i)
    {
        auto level = i < second ? 0.1f : 0.001f;
        source.setSample (0, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    }

    // The final comparison allows 1e-6, and the step of a 16 bit file, about 3e-5, would already
    // exceed that.
    auto sourceFile = writeBufferWav (folder.getChildFile ("tone.wav"), source, rate, 32);
    ASSERT_TRUE (track().insertWaveClip ("tone", sourceFile, { { 0.0, 3.0 }, 0.0 }, false) != nullptr);

    auto* gate = addGate();
    ASSERT_NE (nullptr, gate);
    // The gate attack is left at its default of 0.005 here, while the reference processor below
    // sets it explicitly. The two lists of settings have to be kept in step.
    gate->getAutomatableParameterByID ("threshold")->setParameter (-45.0f, juce::dontSendNotification);
    gate->getAutomatableParameterByID ("rectattack")->setParameter (0.0417755f, juce::dontSendNotification);
    gate->getAutomatableParameterByID ("rectrelease")->setParameter (0.0621633f, juce::dontSendNotification);
    gate->getAutomatableParameterByID ("gaterelease")->setParameter (0.1539082f, juce::dontSendNotification);

    RenderOptions options (*engine);
    options.setToDefault();
    options.type = RenderOptions::track;
    options.tracks.add (track().itemID);
    options.setFilename (folder.getChildFile ("gated.wav").getFullPathName(), false);
    options.setSampleRate (48000);
    options.setBitDepth (32);
    auto params = options.getRenderParameters (*edit, nullptr, {});

    // Finishing and succeeding are kept apart, so a failed render ends the wait at once and is
    // reported by its own assertion instead of by a timeout.
    struct Done  : public RenderManager::Job::Listener
    {
        void jobFinished (RenderManager::Job&, bool ok) override    { finished = true; completedOk = ok; }
        bool finished = false, completedOk = false;
    } done;

    auto job = EditRenderJob::getOrCreateRenderJob (*engine, params, false, false, false);
    ASSERT_TRUE (job != nullptr);
    job->addListener (&done);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done.finished; }, 30000));
    job->removeListener (&done);
    ASSERT_TRUE (done.completedOk);

    auto rendered = readWav (params.destFile);
    // The sizes are asserted because the loops below read two channels of the full length from the
    // rendered buffer.
    ASSERT_EQ (2, rendered.getNumChannels());
    ASSERT_EQ (total, rendered.getNumSamples());

    // The reference: the same settings, the same stereo signal (a mono clip plays on both sides).
    NoiseGateProcessor reference;
    reference.setSampleRate (48000.0f);
    reference.setRectifierAttack (0.0417755f);
    reference.setRectifierRelease (0.0621633f);
    reference.setGateAttack (0.005f);
    reference.setGateRelease (0.1539082f);
    reference.setThresholdDb (-45.0f);

    juce::AudioBuffer<float> expected (2, total);
    expected.copyFrom (0, 0, source, 0, 0, total);
    expected.copyFrom (1, 0, source, 0, 0, total);
    // Read and write pointers belong to the same buffer, so the source copies are replaced by the
    // gated signal.
    reference.process (expected.getArrayOfReadPointers(), expected.getArrayOfWritePointers(), 2, total);

    // Collecting the largest difference gives one failure with a useful number instead of up to
    // 288000 separate ones.
    float worst = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            worst = std::max (worst, std::abs (expected.getSample (ch, i) - rendered.getSample (ch, i)));

    EXPECT_LT (worst, 1.0e-6f);

    // The loud second passes at its level once the gate is open; the quiet part
    // fades away with the slow release and is gone by its last half second.
    EXPECT_NEAR (-20.0, levelDb (rendered.getMagnitude (0, second / 2, second / 2)), 0.05);
    // The RMS of a sine is its peak divided by the square root of 2, so it lies 3.01 dB below the
    // -20 dB peak.
    EXPECT_NEAR (-23.01, levelDb (rendered.getRMSLevel (0, second / 2, second / 2)), 0.05);
    // The quiet tone is at -60 dBFS already, so this asks for another 60 dB from the gate. At a
    // release of 0.154 s that takes about 6.9 time constants, or 1.06 s, which fits into the 1.5 s
    // between the drop in level and this window.
    EXPECT_LT (levelDb (rendered.getMagnitude (0, total - second / 2, second / 2)), -120.0);
}

} // namespace
} // namespace voxlane_test
