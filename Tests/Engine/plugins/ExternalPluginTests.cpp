/*
 * Runs ExternalPlugin through its life with a hosted instance: creation from a description, audio,
 * saving and restoring of the chunk, a load that fails, and the window. Most tests use a fake
 * format that the fixture adds to the engine's format manager; the plugin cache asks it for an
 * instance, and processorOf leads back from the wrapper to that instance. The last test loads the
 * plugin which TestPlugin scans instead. A change inside the processor reaches the plugin's tree
 * on a flush and not before, so the order is change, flush, reload. Change notices are waited for
 * by pumping messages, with a time limit.
 */
#include "Engine/PluginFixture.h"

#include "Engine/plugins/ExternalPlugin.h"
#include "Support/MessagePump.h"
#include "Support/TestPlugin.h"

using namespace tracktion_engine;
using voxlane_test::PluginFixture;
using voxlane_test::TestPlugin;

namespace
{
    /** A stand-in for a hosted plugin: a gain whose value is its whole saved state. */
    class FakeGainProcessor  : public juce::AudioPluginInstance
    {
    public:
        FakeGainProcessor()
            : juce::AudioPluginInstance (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                           .withOutput ("Out", juce::AudioChannelSet::stereo()))
        {
        }

        // The identifier is the one field that varies. Another one gives a description alike in
        // all the rest, which createPluginInstance then refuses.
        static juce::PluginDescription makeDescription (const juce::String& identifier = "fake-gain")
        {
            juce::PluginDescription d;
            d.name = "Fake Gain";
            d.manufacturerName = "Voxlane Tests";
            d.pluginFormatName = "FakeFormat";
            d.fileOrIdentifier = identifier;
            d.uniqueId = 0x1234;
            d.numInputChannels = 2;
            d.numOutputChannels = 2;
            return d;
        }

        /** What a user turning the plugin's own knob does. */
        void setGain (float newGain)
        {
            gain = newGain;
            // The processor has no parameters, so this notice is the host's cue that the saved
            // state is out of date.
            updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
        }

        float getGain() const                               { return gain; }

        void fillInPluginDescription (juce::PluginDescription& d) const override   { d = makeDescription(); }
        const juce::String getName() const override         { return "Fake Gain"; }
        void prepareToPlay (double, int) override           { ++numPrepares; }
        void releaseResources() override                    {}

        using juce::AudioPluginInstance::processBlock;

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            buffer.applyGain (gain.load());
        }

        double getTailLengthSeconds() const override        { return 0.0; }
        bool acceptsMidi() const override                   { return false; }
        bool producesMidi() const override                  { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override                     { return false; }
        int getNumPrograms() override                       { return 1; }
        int getCurrentProgram() override                    { return 0; }
        void setCurrentProgram (int) override               {}
        const juce::String getProgramName (int) override    { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        void getStateInformation (juce::MemoryBlock& dest) override
        {
            // The false makes the stream overwrite the block from its start. The temporary stream
            // ends with this statement, which trims the block to the four bytes of the float.
            juce::MemoryOutputStream (dest, false).writeFloat (gain.load());
        }

        void setStateInformation (const void* data, int size) override
        {
            // A block shorter than a float leaves the gain as it was; from a longer one the first
            // four bytes are read.
            if (size >= (int) sizeof (float))
                gain = juce::MemoryInputStream (data, (size_t) size, false).readFloat();

            updateHostDisplay();   // as many plugins do after loading a state
        }

        // Counts the calls, so that a test can tell one prepare from several.
        int numPrepares = 0;

    private:
        // Atomic, because a host may run processBlock on another thread than the one that sets the
        // gain. It starts at 1, so a new instance leaves audio as it is.
        std::atomic<float> gain { 1.0f };
    };

    /** A plugin format whose only plugin lives in this process. */
    class FakePluginFormat  : public juce::AudioPluginFormat
    {
    public:
        juce::String getName() const override                                      { return "FakeFormat"; }
        void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& id) override
        {
            // The array owns what is added. Any other identifier adds nothing, which reads as "no
            // plugin here".
            if (id == "fake-gain")
                results.add (new juce::PluginDescription (FakeGainProcessor::makeDescription()));
        }

        bool fileMightContainThisPluginType (const juce::String&) override          { return true; }
        juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
        bool pluginNeedsRescanning (const juce::PluginDescription&) override        { return false; }
        // Must accept the same identifier as createPluginInstance, or a plugin would be reported
        // as present and then fail to load.
        bool doesPluginStillExist (const juce::PluginDescription& d) override       { return d.fileOrIdentifier == "fake-gain"; }
        bool canScanForPlugins() const override                                     { return false; }
        bool isTrivialToScan() const override                                       { return true; }
        juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override  { return {}; }
        juce::FileSearchPath getDefaultLocationsToSearch() override                 { return {}; }
        // The creation below calls back before it returns, so it needs no running message loop
        // meanwhile.
        bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override  { return false; }

    private:
        // Calls back exactly once, either with an instance and an empty error or with null and a
        // message. For "missing-plugin" the message is "No such plugin: missing-plugin".
        void createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback) override
        {
            if (d.fileOrIdentifier == "fake-gain")
                callback (std::make_unique<FakeGainProcessor>(), {});
            else
                callback (nullptr, "No such plugin: " + d.fileOrIdentifier);
        }
    };

    struct ExternalFixture  : public PluginFixture
    {
        ExternalFixture()
        {
            // The format manager takes ownership of the format. Adding it in the constructor makes
            // it known before a test can ask for a plugin.
            engine->getPluginManager().pluginFormatManager.addFormat (new FakePluginFormat());
        }

        // Goes through the plugin cache as the engine does. A null result from the cache passes
        // through the cast as null, and the returned Ptr takes its reference before the local one
        // is released.
        ExternalPlugin::Ptr createExternal (const juce::String& identifier = "fake-gain")
        {
            auto p = edit->getPluginCache().createNewPlugin (ExternalPlugin::xmlTypeName,
                                                             FakeGainProcessor::makeDescription (identifier));
            return dynamic_cast<ExternalPlugin*> (p.get());
        }

        // The caller must know that the instance is loaded and is the fake one, since the result
        // of the cast is dereferenced without a check.
        static FakeGainProcessor& processorOf (ExternalPlugin& p)
        {
            return *dynamic_cast<FakeGainProcessor*> (p.getAudioPluginInstance());
        }
    };

    // The ramp repeats every 100 samples and each channel lies 0.25 below the one before: sample
    // 130 is 0.30 on channel 0 and 0.05 on channel 1. Swapped channels or a shifted block
    // therefore show up in a comparison.
    juce::AudioBuffer<float> makeRampBuffer (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, (float) (i % 100) / 100.0f - (float) ch * 0.25f);

        return buffer;
    }
}

TEST (ExternalPlugin, ProcessesAudioThroughTheHostedInstance)
{
    ExternalFixture f;
    auto plugin = f.createExternal();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->getAudioPluginInstance(), nullptr);
    EXPECT_EQ (plugin->getName(), "Fake Gain");
    EXPECT_EQ (plugin->getAudioPluginInstance()->getTotalNumOutputChannels(), 2);

    auto& v = plugin->state;
    // The type reads "vst" even for FakeFormat; which format to ask for an instance is told by the
    // format property.
    EXPECT_EQ (v[IDs::type].toString(), "vst");
    EXPECT_EQ (v[IDs::name].toString(), "Fake Gain");
    EXPECT_EQ (v[IDs::manufacturer].toString(), "Voxlane Tests");
    EXPECT_EQ (static_cast<int> (v[IDs::uniqueId]), 0x1234);
    EXPECT_EQ (v[IDs::filename].toString(), "fake-gain");
    EXPECT_EQ (v[IDs::format].toString(), "FakeFormat");
    // Creating the plugin stores its description but no chunk yet.
    EXPECT_FALSE (v.hasProperty (IDs::state));

    // Halving a float of this size is exact, so the samples can be compared with ASSERT_EQ instead
    // of a tolerance.
    ExternalFixture::processorOf (*plugin).setGain (0.5f);
    plugin->initialise ({ 0.0, 48000.0, 256 });
    EXPECT_EQ (ExternalFixture::processorOf (*plugin).numPrepares, 1);

    // Blocks longer than the prepared size, at an offset, on one and on two channels.
    struct Case { int numChannels, start, num; };
    // The second case asks for 700 samples after a prepare for 256. The third gives one channel to
    // a plugin with two inputs and outputs.
    for (auto c : { Case { 2, 0, 100 }, Case { 2, 37, 700 }, Case { 1, 5, 300 } })
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels from " + juce::String (c.start));
        // Ten samples follow the block. In the second case the buffer holds 37 + 700 + 10 = 747,
        // and samples 0 to 36 and 737 to 746 must stay as they were.
        auto buffer = makeRampBuffer (c.numChannels, c.start + c.num + 10);
        // Copies the samples, as the plugin works in place on the buffer.
        auto original = buffer;
        plugin->applyToBuffer ({ &buffer, c.start, c.num, { 0.0, 1.0 }, true, false });

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                auto inBlock = i >= c.start && i < c.start + c.num;
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i) * (inBlock ? 0.5f : 1.0f)) << ch << ", " << i;
            }
        }
    }
}

TEST (ExternalPlugin, WritesItsChunkOnlyWhenFlushedAndRestoresItOnReload)
{
    ExternalFixture f;
    auto plugin = f.plugins().insertPlugin (f.createExternal().get(), -1, nullptr);
    auto id = plugin->itemID;
    auto* external = dynamic_cast<ExternalPlugin*> (plugin.get());
    ASSERT_NE (external, nullptr);
    f.edit->getUndoManager().clearUndoHistory();
    // Setting up the plugin may itself count as a change or leave undo steps. Both are cleared so
    // that the checks below see what setGain and the flush do.
    f.edit->resetChangedStatus();

    ExternalFixture::processorOf (*external).setGain (0.25f);
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return f.edit->hasChangedSinceSaved(); }, 2000));
    // The notice marks the edit as changed, but the chunk isn't fetched for it.
    EXPECT_FALSE (plugin->state.hasProperty (IDs::state));

    f.edit->flushPluginStateIfNeeded (*plugin);
    auto chunk = plugin->state[IDs::state].toString();
    EXPECT_TRUE (chunk.isNotEmpty());
    // The chunk is written without an undo step, so a user's undo never steps through saved plugin
    // states.
    EXPECT_FALSE (f.edit->getUndoManager().canUndo());

    // Nothing new to write: a second flush leaves the tree as it is.
    plugin->state.setProperty (IDs::state, "untouched", nullptr);
    // The marker shows whether the flush wrote: fetching the chunk again would have replaced
    // "untouched".
    f.edit->flushPluginStateIfNeeded (*plugin);
    EXPECT_EQ (plugin->state[IDs::state].toString(), "untouched");
    // Puts the real chunk back, because the reload below has to restore the gain from it.
    plugin->state.setProperty (IDs::state, chunk, nullptr);

    // Lets go of the plugin before the reload. The raw pointer is cleared too, as it keeps nothing
    // alive.
    plugin = nullptr;
    external = nullptr;
    f.saveAndReload();
    f.edit->resetChangedStatus();

    auto reloaded = f.edit->getPluginCache().findPluginFor (id);
    auto* reloadedExternal = dynamic_cast<ExternalPlugin*> (reloaded.get());
    ASSERT_NE (reloadedExternal, nullptr);
    ASSERT_NE (reloadedExternal->getAudioPluginInstance(), nullptr);
    // The float is saved as its bytes, so 0.25 must come back exactly. A new processor would have
    // 1.
    EXPECT_EQ (ExternalFixture::processorOf (*reloadedExternal).getGain(), 0.25f);

    // Loading the chunk isn't a change of the user's.
    voxlane_test::pumpMessagesFor (100);
    // setStateInformation ends with a host notice, so one may still be under way after the load.
    // The wait above gives it time to arrive and do harm before this is checked.
    EXPECT_FALSE (f.edit->hasChangedSinceSaved());
}

TEST (ExternalPlugin, APluginThatCantBeLoadedKeepsItsStateAndPassesAudioThrough)
{
    ExternalFixture f;
    // A new plugin that can't be loaded is refused. One that is already in a tree, as below, is
    // kept.
    EXPECT_EQ (f.createExternal ("missing-plugin"), nullptr);

    juce::ValueTree v (IDs::PLUGIN);
    v.setProperty (IDs::type, "vst", nullptr);
    // The ID is written before the text is taken, so the comparison at the end covers it as well.
    f.edit->createNewItemID().writeID (v, nullptr);
    ExternalPlugin::writeDescription (v, FakeGainProcessor::makeDescription ("missing-plugin"));
    v.setProperty (IDs::state, "AAAA", nullptr);
    auto before = v.toXmlString();

    auto plugin = f.plugins().insertPlugin (v, 0);
    auto* external = dynamic_cast<ExternalPlugin*> (plugin.get());
    ASSERT_NE (external, nullptr);
    EXPECT_EQ (external->getAudioPluginInstance(), nullptr);
    // The reason for the failure stays with the plugin, where a caller can ask for it.
    EXPECT_TRUE (external->getLoadError().isNotEmpty());

    auto buffer = makeRampBuffer (2, 64);
    auto original = buffer;
    // Preparing and processing have to work without an instance, as the plugin keeps its place in
    // the list.
    external->initialise ({ 0.0, 44100.0, 64 });
    external->applyToBuffer ({ &buffer, 0, 64, { 0.0, 1.0 }, true, false });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));

    // Marked as changed first, so that the flush has a reason to write. With no instance to ask
    // for a chunk, it must leave the old one alone, or saving the edit would lose the settings of
    // a plugin that is merely absent.
    f.edit->pluginChanged (*external);
    f.edit->flushPluginStateIfNeeded (*external);
    EXPECT_EQ (plugin->state.toXmlString(), before);
}

//==============================================================================
TEST (ExternalPlugin, ARealPluginsOpenWindowIsMadeAnewOnlyWhenItsParametersChange)
{
    auto owned = std::make_unique<voxlane_test::WindowCountingUI>();
    // The reference is taken before ownership moves to the fixture. The object itself stays where
    // it is, so the counter can be read as long as the fixture lives.
    auto& ui = *owned;
    PluginFixture f (std::move (owned));

    auto description = TestPlugin::scan (*f.engine);
    ASSERT_EQ (description.name, TestPlugin::name) << TestPlugin::getBundle().getFullPathName();
    auto plugin = f.plugins().insertPlugin (f.edit->getPluginCache().createNewPlugin (ExternalPlugin::xmlTypeName, description),
                                            0, nullptr);
    auto* external = dynamic_cast<ExternalPlugin*> (plugin.get());
    ASSERT_NE (external, nullptr);
    ASSERT_NE (external->getAudioPluginInstance(), nullptr) << external->getLoadError();

    auto& instance = *external->getAudioPluginInstance();
    auto* gain = TestPlugin::findParameter (instance, "Gain");
    auto* showFactor = TestPlugin::findParameter (instance, "Show Factor");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (showFactor, nullptr);
    EXPECT_EQ (gain->getLabel(), "dB");

    // No window: a renamed unit opens none.
    showFactor->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return gain->getLabel() == "x"; }, 5000));
    // Waits well beyond the 100 ms after which a rebuilt window comes, so that a window opened by
    // mistake would be counted.
    voxlane_test::pumpMessagesFor (300);
    EXPECT_EQ (ui.numWindowsMade, 0);

    plugin->windowState->showWindowExplicitly();
    ASSERT_EQ (ui.numWindowsMade, 1);
    // Turns null when the window is deleted, which lets the test see the deletion without keeping
    // the window alive.
    juce::Component::SafePointer<juce::Component> first (plugin->windowState->pluginWindow.get());

    // What hosts hear with every value or program change: nothing to rebuild.
    f.edit->resetChangedStatus();
    // Both marks are cleared so that the wait below ends on the notice sent here and not on an
    // earlier change.
    plugin->clearDirtyFlag();
    instance.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true)
                                                                             .withParameterInfoChanged (true));
    // The changed mark shows that the notice has been handled. Without this wait the window could
    // still be there simply because nothing had happened yet.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return f.edit->hasChangedSinceSaved(); }, 5000));
    EXPECT_NE (first, nullptr);

    // A renamed unit: the window goes at once and a new one comes 100 ms later.
    showFactor->setValueNotifyingHost (0.0f);
    // Setting the parameter back to 0 changes the label from "x" to "dB", which is the change that
    // calls for a new window.
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return first == nullptr; }, 5000));
    EXPECT_EQ (gain->getLabel(), "dB");
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return ui.numWindowsMade == 2; }, 5000));
    EXPECT_NE (plugin->windowState->pluginWindow, nullptr);
}
