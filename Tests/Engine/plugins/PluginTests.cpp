/*
 * Tests what the engine's plugins have in common, then volume and pan, the level meter and the
 * plugin window. The common part follows a property both ways: a setter writes to the state tree,
 * and an undo, a restore or a direct write to the tree changes the plugin in turn. Tables of cases
 * run the same steps for several types, each with a new fixture so that nothing carries over. The
 * window tests use a UI that counts the windows it makes, and read the window state's own fields
 * to tell a hidden window from a deleted one.
 */
#include "Engine/PluginFixture.h"

#include "Support/MessagePump.h"

using namespace tracktion_engine;
using voxlane_test::PluginFixture;
using voxlane_test::TestGainPlugin;

namespace
{
    // Returns the first match, or null when the list has none. The pointer isn't counted, so it is
    // good only while the plugin stays alive, as it does in its list.
    Plugin* findPluginOfType (const PluginList& list, const juce::String& type)
    {
        for (auto* p : list)
            if (p->getPluginType() == type)
                return p;

        return nullptr;
    }

    /** Counts the change messages a selectable sends. */
    struct ChangeCounter  : public SelectableListener
    {
        // Counts every message, so a test can tell one notice from several.
        void selectableObjectChanged (Selectable*) override         { ++numChanges; }
        void selectableObjectAboutToBeDeleted (Selectable*) override {}
        int numChanges = 0;
    };
}

TEST (Plugin, OnlyPluginsThatCanBeDisabledAreSwitchedOff)
{
    struct Case { const char* type; bool expectedEnabled; };
    const Case cases[] = {
        { "volume",   true },
        { "level",    true },
        { "testgain", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        PluginFixture f;

        // A track starts with volume and level, so in this table just testgain has to be added.
        if (findPluginOfType (f.plugins(), c.type) == nullptr)
            f.plugins().insertPlugin (f.create (c.type), -1, nullptr);

        auto* plugin = findPluginOfType (f.plugins(), c.type);
        ASSERT_NE (plugin, nullptr);
        auto before = plugin->state.toXmlString();

        plugin->setEnabled (false);
        EXPECT_EQ (plugin->isEnabled(), c.expectedEnabled);
        EXPECT_EQ (plugin->shouldProcess(), c.expectedEnabled);

        // A refused switch must leave no trace: a saved "enabled" of false would contradict what
        // the plugin does.
        if (c.expectedEnabled)
            EXPECT_EQ (plugin->state.toXmlString(), before);
        else
            EXPECT_FALSE (static_cast<bool> (plugin->state[IDs::enabled]));

        plugin->setEnabled (true);
        EXPECT_TRUE (plugin->isEnabled());
    }
}

TEST (Plugin, EnablingIsUndoableAndFollowsTheState)
{
    PluginFixture f;
    auto gain = f.plugins().insertPlugin (f.create ("testgain"), -1, nullptr);
    // Starts a new transaction, so that the undo takes back the switch and leaves the insert.
    f.edit->getUndoManager().beginNewTransaction();

    gain->setEnabled (false);
    EXPECT_FALSE (gain->isEnabled());

    f.edit->undo();
    // The undo changes only the tree; the plugin has to notice and follow.
    EXPECT_TRUE (gain->isEnabled());
    EXPECT_TRUE (gain->shouldProcess());
}

TEST (Plugin, ProcessSwitchesProcessingWhileOtherPropertiesReportAChange)
{
    PluginFixture f;
    auto gain = f.plugins().insertPlugin (f.create ("testgain"), -1, nullptr);
    ChangeCounter counter;
    gain->addSelectableListener (&counter);
    f.edit->getUndoManager().beginNewTransaction();

    // The engine's own switch: saved, but not an edit of the user's.
    gain->setProcessingEnabled (false);
    EXPECT_FALSE (gain->shouldProcess());
    EXPECT_TRUE (gain->isEnabled());
    // The default of true makes this fail if the property is missing, so it proves that false was
    // written.
    EXPECT_FALSE (static_cast<bool> (gain->state.getProperty (IDs::process, true)));
    EXPECT_EQ (f.edit->getUndoManager().getNumActionsInCurrentTransaction(), 0);
    // Change messages come through the message loop, so time has to pass before a count of 0 means
    // that none was sent.
    voxlane_test::pumpMessagesFor (50);
    EXPECT_EQ (counter.numChanges, 0);

    gain->state.setProperty ("effectRackIndex", 3, nullptr);
    // The wait ends at exactly one message; two arriving together would miss it and fail.
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return counter.numChanges == 1; }, 1000));

    gain->setProcessingEnabled (true);
    EXPECT_TRUE (gain->shouldProcess());
    // The counter is destroyed before gain, being declared after it, so it has to be taken off the
    // plugin's listeners first.
    gain->removeSelectableListener (&counter);
}

TEST (Plugin, AStateRoundTripsThroughSaveAndReloadPerType)
{
    struct Case
    {
        const char* type;
        // Puts the plugin into a state that differs from a new one, where the type has something
        // to change.
        std::function<void (Plugin&)> change;
        // Runs on the plugin made by the reload and reads through its typed interface, so the
        // values must have reached the parameters and not just the tree.
        std::function<void (Plugin&)> check;
    };

    const Case cases[] = {
        { "volume",
          [] (Plugin& p) { auto& v = dynamic_cast<VolumeAndPanPlugin&> (p); v.setVolumeDb (-6.0f); v.setPan (-0.25f); },
          [] (Plugin& p) { auto& v = dynamic_cast<VolumeAndPanPlugin&> (p);
                           EXPECT_EQ (v.getSliderPos(), decibelsToVolumeFaderPosition (-6.0f));
                           EXPECT_EQ (v.getPan(), -0.25f); } },
        { "level",
          [] (Plugin&) {},
          [] (Plugin& p) { EXPECT_NE (dynamic_cast<LevelMeterPlugin*> (&p), nullptr); } },
        { "testgain",
          [] (Plugin& p) { auto& g = dynamic_cast<TestGainPlugin&> (p);
                           g.gainParam->setParameter (0.125f, juce::sendNotification);
                           // Set without a notification, unlike the gain above. The value has to
                           // reach the saved state either way.
                           g.thresholdParam->setParameter (-62.5f, juce::dontSendNotification);
                           g.expanderMode = true;
                           g.setEnabled (false); },
          [] (Plugin& p) { auto& g = dynamic_cast<TestGainPlugin&> (p);
                           EXPECT_EQ (g.gainParam->getCurrentValue(), 0.125f);
                           EXPECT_EQ (g.thresholdParam->getCurrentValue(), -62.5f);
                           EXPECT_TRUE (g.expanderMode.get());
                           EXPECT_FALSE (g.isEnabled()); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        PluginFixture f;
        auto plugin = f.plugins().insertPlugin (f.create (c.type), 0, nullptr);
        ASSERT_NE (plugin, nullptr);
        auto id = plugin->itemID;
        c.change (*plugin);
        // Taken after the change and before the reload, so that it covers the whole edit as it
        // should come back.
        auto saved = f.edit->state.toXmlString();
        plugin = nullptr;

        f.saveAndReload();
        EXPECT_EQ (f.edit->state.toXmlString(), saved);
        // The plugin went in at index 0, ahead of the default ones, and must still be there.
        auto* reloaded = f.plugins()[0];
        ASSERT_NE (reloaded, nullptr);
        EXPECT_EQ (reloaded->itemID, id);
        EXPECT_EQ (reloaded->getPluginType(), c.type);
        c.check (*reloaded);
    }
}

TEST (Plugin, RestoringAStateWithoutSomePropertiesGivesThemTheirDefaults)
{
    struct Case
    {
        const char* type;
        const char* restoredFrom;
        std::function<void (Plugin&)> change;
        // Parameter values after the restore, for properties that were given as well as for those
        // left out.
        std::map<juce::String, float> expectedParameters;
        // Properties that must be absent from the tree afterwards. A default is not written out,
        // and the old value may not linger.
        juce::StringArray expectedMissing;
    };

    // The first state has a pan but no volume. The volume was moved to 0.25 before, so ending at
    // the position for 0 dB shows that it was reset and not just left alone.
    const Case cases[] = {
        { "volume", R"(<PLUGIN type="volume" pan="-0.5"/>)",
          [] (Plugin& p) { auto& v = dynamic_cast<VolumeAndPanPlugin&> (p); v.setSliderPos (0.25f); v.setPan (0.75f); },
          { { "volume", decibelsToVolumeFaderPosition (0.0f) }, { "pan", -0.5f } },
          { "volume" } },
        { "testgain", R"(<PLUGIN type="testgain" threshold="-12"/>)",
          [] (Plugin& p) { auto& g = dynamic_cast<TestGainPlugin&> (p);
                           // All three values are moved away from their defaults, or a restore
                           // that forgot one of them would still pass.
                           g.gainParam->setParameter (0.5f, juce::dontSendNotification);
                           g.thresholdParam->setParameter (-80.0f, juce::dontSendNotification);
                           g.expanderMode = true; },
          { { "gain", 1.0f }, { "threshold", -12.0f } },
          { "gain", "expandermode" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        PluginFixture f;
        auto plugin = f.plugins().insertPlugin (f.create (c.type), 0, nullptr);
        ASSERT_NE (plugin, nullptr);
        c.change (*plugin);

        // Restores into the plugin that is already in the track, so the same object has to take on
        // the new values.
        plugin->restorePluginStateFromValueTree (juce::ValueTree::fromXml (c.restoredFrom));

        for (auto& [paramID, value] : c.expectedParameters)
        {
            SCOPED_TRACE (paramID);
            ASSERT_NE (plugin->getAutomatableParameterByID (paramID), nullptr);
            EXPECT_EQ (plugin->getAutomatableParameterByID (paramID)->getCurrentValue(), value);
        }

        for (auto& property : c.expectedMissing)
            EXPECT_FALSE (plugin->state.hasProperty (property)) << property;
    }
}

//==============================================================================
TEST (VolumeAndPanPlugin, AVolumeWrittenAboveTheFaderTopIsKeptAndPlayed)
{
    PluginFixture f;
    auto* volume = f.track().getVolumePlugin();
    ASSERT_NE (volume, nullptr);

    // Written directly, as the pad editor does for +10 dB.
    auto plus10 = decibelsToVolumeFaderPosition (10.0f);
    // Writes the property itself and so goes past the limit that setSliderPos applies.
    volume->volume.setValue (plus10, volume->volume.getUndoManager());
    EXPECT_EQ (volume->getSliderPos(), plus10);
    // The parameter that is played has to follow the property without cutting it off at the top of
    // the fader.
    EXPECT_EQ (volume->volParam->getCurrentValue(), plus10);

    juce::AudioBuffer<float> buffer (2, 32);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 32);

    volume->initialise ({ 0.0, 48000.0, 32 });
    volume->applyToBuffer ({ &buffer, 0, 32, { 0.0, 1.0 }, true, false });
    EXPECT_FLOAT_EQ (buffer.getSample (0, 31), 0.25f * volumeFaderPositionToGain (plus10));
    // 10 dB is a factor of about 3.16, so even the first sample must exceed 0.75. A ramp that
    // began at unity would give 0.25 there.
    EXPECT_GT (buffer.getSample (1, 0), 0.25f * 3.0f);

    // The fader keeps to its travel.
    struct Case { float position, expected; };
    // Positions are limited to 0 to 1: 1.5 becomes 1 and -0.5 becomes 0, in the tree as well as in
    // the getter.
    for (auto c : { Case { 1.5f, 1.0f }, Case { -0.5f, 0.0f }, Case { 0.5f, 0.5f } })
    {
        SCOPED_TRACE (c.position);
        volume->setSliderPos (c.position);
        EXPECT_EQ (volume->getSliderPos(), c.expected);
        EXPECT_EQ (static_cast<float> (volume->state[IDs::volume]), c.expected);
    }

    volume->setVolumeDb (0.0f);
    EXPECT_EQ (volume->getSliderPos(), decibelsToVolumeFaderPosition (0.0f));
}

// Pan never raises a side. To the right the left side gets 1 - pan, so 0.5 leaves it half, and to
// the left the right side gets 1 + pan. A pan of 2 acts as 1.
TEST (VolumeAndPanPlugin, PanTurnsDownTheOtherSide)
{
    struct Case { float pan, left, right; };
    const Case cases[] = {
        { 0.0f,  1.0f,  1.0f },
        { -1.0f, 1.0f,  0.0f },
        { 0.5f,  0.5f,  1.0f },
        { 2.0f,  0.0f,  1.0f },
    };

    PluginFixture f;
    auto* volume = f.track().getVolumePlugin();
    volume->setVolumeDb (0.0f);
    // Taken from the fader's own conversion, so that rounding at 0 dB doesn't count against the
    // pan.
    auto unity = volumeFaderPositionToGain (volume->getSliderPos());

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        volume->setPan (c.pan);
        juce::AudioBuffer<float> buffer (2, 16);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 16);

        // Starts each case afresh, so that the level at the end of the block belongs to this pan
        // and not to the one before.
        volume->reset();
        volume->applyToBuffer ({ &buffer, 0, 16, { 0.0, 1.0 }, true, false });
        EXPECT_FLOAT_EQ (buffer.getSample (0, 15), c.left * unity);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 15), c.right * unity);
    }
}

TEST (LevelMeterPlugin, HoldsThePeakUntilItIsRead)
{
    PluginFixture f;
    auto* meter = f.track().getLevelMeterPlugin();
    ASSERT_NE (meter, nullptr);

    // A mono signal shows on both sides; only the block given counts.
    juce::AudioBuffer<float> mono (1, 48);
    mono.clear();
    mono.setSample (0, 10, -0.5f);
    mono.setSample (0, 40, 0.9f);
    // The block covers samples 0 to 31. The 0.9 at sample 40 lies outside it, so the peak is 0.5,
    // the size of the -0.5 at sample 10.
    meter->applyToBuffer ({ &mono, 0, 32, { 0.0, 1.0 }, true, false });

    juce::AudioBuffer<float> quieter (1, 8);
    juce::FloatVectorOperations::fill (quieter.getWritePointer (0), 0.25f, 8);
    // A later block with a lower peak of 0.25 must not replace the 0.5 that nobody has read yet.
    meter->applyToBuffer ({ &quieter, 0, 8, { 0.0, 1.0 }, true, false });

    EXPECT_EQ (meter->getAndClearPeak (0), 0.5f);
    // Reading one side leaves the other alone. The second read of side 0 below gives 0, as the
    // first one cleared it.
    EXPECT_EQ (meter->getAndClearPeak (1), 0.5f);
    EXPECT_EQ (meter->getAndClearPeak (0), 0.0f);
}

//==============================================================================
namespace
{
    struct WindowFixture
    {
        WindowFixture()
        {
            auto owned = std::make_unique<voxlane_test::WindowCountingUI>();
            // The raw pointer is taken before ownership moves to the fixture, and is valid as long
            // as f is.
            ui = owned.get();
            f = std::make_unique<PluginFixture> (std::move (owned));
            gain = f->plugins().insertPlugin (f->create ("testgain"), -1, nullptr);
        }

        voxlane_test::WindowCountingUI* ui = nullptr;
        std::unique_ptr<PluginFixture> f;
        // Declared after f and so destroyed before it: the reference to the plugin goes while the
        // engine and the edit still exist.
        Plugin::Ptr gain;
    };
}

TEST (PluginWindowState, ShowingAsksTheUIOnceAndAnExplicitCloseDeletesTheWindow)
{
    WindowFixture w;
    auto& ws = *w.gain->windowState;

    ws.showWindowExplicitly();
    // The second call finds the window already there, so the UI isn't asked again.
    ws.showWindowExplicitly();
    EXPECT_EQ (w.ui->numWindowsMade, 1);
    EXPECT_EQ (w.ui->lastPlugin, w.gain.get());
    ASSERT_NE (ws.pluginWindow, nullptr);
    EXPECT_TRUE (ws.pluginWindow->isVisible());
    // Showing the window also records where it is, which is what gets saved later.
    EXPECT_FALSE (ws.lastWindowBounds.getPosition().isOrigin());

    ws.closeWindowExplicitly();
    EXPECT_EQ (ws.pluginWindow, nullptr);
    // The flag remembers that the user closed the window; showing it explicitly clears the flag
    // again.
    EXPECT_TRUE (ws.wasExplicitlyClosed);

    ws.showWindowExplicitly();
    EXPECT_EQ (w.ui->numWindowsMade, 2);
    EXPECT_FALSE (ws.wasExplicitlyClosed);

    // A hidden window isn't closed by the user's close.
    ws.closeWindow();
    // closeWindow only hides the window. The explicit close then finds none on show and leaves the
    // hidden one in place.
    ws.closeWindowExplicitly();
    EXPECT_NE (ws.pluginWindow, nullptr);

    // The default rebuild deletes the window and shows a new one a little later.
    w.f->engine->getUIBehaviour().recreatePluginWindowContentAsync (*w.gain);
    // The old window is gone before the call returns, while the new one is made later from the
    // message loop. It is the third, after the two that were shown above.
    EXPECT_EQ (ws.pluginWindow, nullptr);
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return w.ui->numWindowsMade == 3; }, 2000));
    EXPECT_NE (ws.pluginWindow, nullptr);

    // Removing the plugin takes its window with it.
    w.gain->deleteFromParent();
    EXPECT_EQ (ws.pluginWindow, nullptr);
}

TEST (PluginWindowState, AMovedWindowMarksTheEditAndItsPositionIsSavedOnFlush)
{
    WindowFixture w;
    auto& edit = *w.f->edit;
    auto id = w.gain->itemID;
    edit.resetChangedStatus();

    w.gain->windowState->showWindowExplicitly();
    w.gain->windowState->pluginWindow->setTopLeftPosition (240, 130);
    // Reports the move to the edit. This marks the edit as changed, but the position isn't in the
    // tree until the flush.
    edit.pluginChanged (*w.gain);
    EXPECT_TRUE (edit.hasChangedSinceSaved());
    EXPECT_FALSE (w.gain->state.hasProperty (IDs::windowX));

    // The window is deleted before the flush, so the position must have been kept apart from it
    // for 240 and 130 to be written.
    w.gain->windowState->closeWindowExplicitly();
    edit.flushPluginStateIfNeeded (*w.gain);
    EXPECT_EQ (static_cast<int> (w.gain->state[IDs::windowX]), 240);
    EXPECT_EQ (static_cast<int> (w.gain->state[IDs::windowY]), 130);
    // The flush also clears the plugin's own mark, so another one has nothing to write.
    EXPECT_FALSE (w.gain->isDirty());

    // Releases the plugin before the reload; the ID kept above is what finds its successor.
    w.gain = nullptr;
    w.f->saveAndReload();
    auto reloaded = w.f->edit->getPluginCache().findPluginFor (id);
    ASSERT_NE (reloaded, nullptr);
    // The position is known from the saved state alone, as no window has been shown since the
    // reload.
    EXPECT_EQ (reloaded->windowState->lastWindowBounds.getPosition(), juce::Point<int> (240, 130));
}
