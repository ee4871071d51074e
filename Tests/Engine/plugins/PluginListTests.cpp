/*
 * Checks that a track's plugin list and the edit's state tree stay in step. The list is a view of
 * the plugin children of a track, which share their parent with clips, so an index in the list
 * differs from an index in the tree. Inserts, removals, undo and redo act on the tree, and the
 * tests then compare the list, the cache and the detached flag of the plugin objects with it. The
 * cache tests load whole trees, including a type the engine doesn't know, and compare what is
 * saved with what was read.
 */
#include "Engine/PluginFixture.h"

#include "Engine/editing/SelectionManager.h"
#include "Engine/plugins/UnknownPlugin.h"

using namespace tracktion_engine;
using voxlane_test::PluginFixture;

namespace
{
    // Each clip lasts one second, so starts of 0, 2 and 4 leave gaps between them. It carries no
    // ID of its own.
    juce::ValueTree makeClipState (double start)
    {
        juce::ValueTree v (IDs::AUDIOCLIP);
        v.setProperty (IDs::name, "take", nullptr);
        v.setProperty (IDs::source, "Podcast/take.wav", nullptr);
        v.setProperty (IDs::start, start, nullptr);
        v.setProperty (IDs::length, 1.0, nullptr);
        return v;
    }

    // Gives the types in list order, such as "volume level". Clips don't show up here, unlike in
    // childSummary.
    juce::String pluginTypesOf (const PluginList& list)
    {
        juce::StringArray types;

        for (auto* p : list)
            types.add (p->getPluginType());

        return types.joinIntoString (" ");
    }
}

TEST (PluginList, EveryBuiltInTypeGoesToItsIndexAmongInterleavedClips)
{
    struct Case { int index; const char* expectedTree; const char* expectedList; };
    // The index counts plugins only. At 1 the new plugin goes directly before level, which is
    // child 3 of the tree, and -1 puts it after the last plugin but still before the last clip.
    const Case cases[] = {
        { 0, "AUDIOCLIP NEW volume AUDIOCLIP level AUDIOCLIP", "NEW volume level" },
        { 1, "AUDIOCLIP volume AUDIOCLIP NEW level AUDIOCLIP", "volume NEW level" },
        { 2, "AUDIOCLIP volume AUDIOCLIP level NEW AUDIOCLIP", "volume level NEW" },
        { -1, "AUDIOCLIP volume AUDIOCLIP level NEW AUDIOCLIP", "volume level NEW" },
    };

    for (auto type : { "volume", "level", "testgain" })
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (type) + " at " + juce::String (c.index));
            PluginFixture f;
            auto trackState = f.track().state;

            // Clips before, between and after the track's default plugins.
            trackState.addChild (makeClipState (0.0), 0, nullptr);
            // The index counts the clip just added: the children are clip, volume, level, so 2
            // falls between the two plugins. The -1 below appends.
            trackState.addChild (makeClipState (2.0), 2, nullptr);
            trackState.addChild (makeClipState (4.0), -1, nullptr);
            ASSERT_EQ (PluginFixture::childSummary (trackState), "AUDIOCLIP volume AUDIOCLIP level AUDIOCLIP");
            ASSERT_EQ (f.track().getClips().size(), 3);

            auto plugin = f.create (type);
            ASSERT_NE (plugin, nullptr);
            EXPECT_EQ (plugin->getPluginType(), type);
            EXPECT_TRUE (plugin->isEnabled());
            EXPECT_TRUE (EditItemID::fromID (plugin->state).isValid());
            // A created plugin has its ID but belongs to no tree and no list until it is inserted.
            EXPECT_FALSE (plugin->state.getParent().isValid());
            EXPECT_EQ (f.plugins().indexOf (plugin.get()), -1);

            auto inserted = f.plugins().insertPlugin (plugin, c.index, nullptr);
            EXPECT_EQ (inserted, plugin);

            auto expectedTree = juce::String (c.expectedTree).replace ("NEW", type);
            EXPECT_EQ (PluginFixture::childSummary (trackState), expectedTree);
            EXPECT_EQ (pluginTypesOf (f.plugins()), juce::String (c.expectedList).replace ("NEW", type));
            // Two plugins are there already, so -1 ends up at index 2.
            EXPECT_EQ (f.plugins().indexOf (plugin.get()), c.index < 0 ? 2 : c.index);
            EXPECT_EQ (f.track().getClips().size(), 3);
        }
    }
}

TEST (PluginList, RefusesASeventeenthPluginCountingTheDefaultOnes)
{
    PluginFixture f;
    ASSERT_EQ (f.plugins().size(), 2);  // volume and level

    // The two default plugins and these 14 make 16, the most a list takes.
    for (int i = 0; i < 14; ++i)
        ASSERT_NE (f.plugins().insertPlugin (f.create ("testgain"), -1, nullptr), nullptr) << i;

    EXPECT_EQ (f.plugins().size(), 16);
    auto before = f.track().state.toXmlString();

    auto refused = f.create ("testgain");
    EXPECT_EQ (f.plugins().insertPlugin (refused, 0, nullptr), nullptr);
    // The limit holds for both ways in, by plugin object and by state. A refusal leaves the state
    // without a parent and the track's tree as it was.
    EXPECT_EQ (f.plugins().insertPlugin (refused->state, -1), nullptr);
    EXPECT_FALSE (refused->state.getParent().isValid());
    EXPECT_EQ (f.track().state.toXmlString(), before);
    EXPECT_EQ (f.plugins().size(), 16);

    // A free place takes it again.
    f.plugins()[5]->deleteFromParent();
    // The removal left 15 plugins, so the one refused before now fits, and it is the same object
    // that goes in.
    EXPECT_EQ (f.plugins().insertPlugin (refused, 5, nullptr), refused);
    EXPECT_EQ (f.plugins().size(), 16);
}

TEST (PluginList, FollowsUndoAndRedoOfAnInsertAndARemoval)
{
    PluginFixture f;
    SelectionManager selection (*f.engine);
    auto& um = f.edit->getUndoManager();
    // The transactions keep the setup, the insert and the removal apart, so that each undo below
    // takes back one of them.
    um.beginNewTransaction();
    auto withoutGain = f.edit->state.toXmlString();

    auto gain = f.plugins().insertPlugin (f.create ("testgain"), 1, &selection);
    ASSERT_NE (gain, nullptr);
    EXPECT_TRUE (selection.isSelected (gain.get()));
    um.beginNewTransaction();
    auto withGain = f.edit->state.toXmlString();
    auto id = gain->itemID;

    gain->deleteFromParent();
    EXPECT_EQ (pluginTypesOf (f.plugins()), "volume level");
    EXPECT_TRUE (gain->isDetached());
    EXPECT_EQ (gain->getOwnerTrack(), nullptr);
    EXPECT_EQ (selection.getNumObjectsSelected(), 0);
    // The test still holds the removed plugin, yet the cache no longer finds it by its ID.
    EXPECT_EQ (f.edit->getPluginCache().findPluginFor (id), nullptr);

    // Undo brings the state back, with a fresh object for it.
    f.edit->undo();
    EXPECT_EQ (f.edit->state.toXmlString(), withGain);
    ASSERT_EQ (pluginTypesOf (f.plugins()), "volume testgain level");
    // Held: the undo below takes the plugin out of its list, which lets go of it.
    Plugin::Ptr restored = f.plugins()[1];
    EXPECT_EQ (restored->itemID, id);
    // The old object is still held by gain, so its address can't have been reused and the
    // comparison is a sound one.
    EXPECT_NE (restored, gain);
    EXPECT_FALSE (restored->isDetached());
    EXPECT_EQ (restored->getOwnerTrack(), &f.track());

    f.edit->undo();
    EXPECT_EQ (f.edit->state.toXmlString(), withoutGain);
    EXPECT_EQ (pluginTypesOf (f.plugins()), "volume level");
    EXPECT_TRUE (restored->isDetached());

    f.edit->redo();
    EXPECT_EQ (pluginTypesOf (f.plugins()), "volume testgain level");
}

TEST (PluginList, ATrackThatLeavesTheEditDetachesItsPlugins)
{
    PluginFixture f;
    auto gain = f.plugins().insertPlugin (f.create ("testgain"), -1, nullptr);
    // Held so that the object can still be asked after its track has gone.
    Plugin::Ptr volume = f.plugins()[0];
    f.edit->getUndoManager().beginNewTransaction();

    // Removed through the undo manager, as the undo below has to bring the track back with all
    // three plugins.
    f.edit->state.removeChild (f.track().state, &f.edit->getUndoManager());
    EXPECT_TRUE (gain->isDetached());
    EXPECT_TRUE (volume->isDetached());
    EXPECT_EQ (f.edit->getPluginCache().findPluginFor (gain->itemID), nullptr);

    f.edit->undo();
    ASSERT_EQ (getAudioTracks (*f.edit).size(), 1);
    EXPECT_EQ (pluginTypesOf (f.plugins()), "volume level testgain");
}

//==============================================================================
TEST (PluginCache, AnEditFindsThePluginsOfTheTreeItLoads)
{
    // A clip stands between the plugins, and the convolver is a type with no class here. Its own
    // property and its child have to survive loading.
    const char* xml = R"(<EDIT>
  <MASTERVOLUME><PLUGIN type="volume" id="2" volume="0.5" pan="0"/></MASTERVOLUME>
  <MASTERPLUGINS><PLUGIN type="testgain" id="3" gain="0.25"/></MASTERPLUGINS>
  <TRACK id="7" name="Mic1">
    <PLUGIN type="testgain" id="10" gain="1.5" effectRackIndex="2"/>
    <AUDIOCLIP id="30" name="take" source="Podcast/take.wav" start="10" length="8" offset="2"/>
    <PLUGIN type="volume" id="8" volume="0.7408182" pan="0"/>
    <PLUGIN type="convolver" id="12" roomSize="0.7" effectRackIndex="1"><IMPULSE name="hall"/></PLUGIN>
    <PLUGIN type="level" id="9"/>
  </TRACK>
</EDIT>)";

    PluginFixture f;
    auto state = juce::ValueTree::fromXml (xml);
    auto edit = f.makeEdit (state);
    // Taken after loading, as the state to which the attempt to delete the master fader is
    // compared.
    auto saved = edit->state.toXmlString();
    auto* track = getAudioTracks (*edit)[0];
    auto& list = *track->pluginList;

    ASSERT_EQ (pluginTypesOf (list), "testgain volume convolver level");
    EXPECT_EQ (dynamic_cast<voxlane_test::TestGainPlugin*> (list[0])->gainParam->getCurrentValue(), 1.5f);
    EXPECT_EQ (track->getVolumePlugin(), list[1]);
    EXPECT_EQ (track->getLevelMeterPlugin(), list[3]);
    EXPECT_NE (dynamic_cast<UnknownPlugin*> (list[2]), nullptr);

    ASSERT_NE (edit->getMasterVolumePlugin(), nullptr);
    // Comparing value trees asks whether both refer to the same node, so this proves that the
    // plugin works on the loaded tree and not on a copy.
    EXPECT_EQ (edit->getMasterVolumePlugin()->state, state.getChildWithName (IDs::MASTERVOLUME).getChild (0));
    EXPECT_EQ (edit->getMasterVolumePlugin()->getSliderPos(), 0.5f);
    ASSERT_EQ (edit->getMasterPluginList().size(), 1);
    // Master plugins belong to no track, so code that asks for the owner must expect null.
    EXPECT_EQ (edit->getMasterPluginList()[0]->getOwnerTrack(), nullptr);

    // The master fader stays, whatever asks for it to go.
    edit->getMasterVolumePlugin()->deleteFromParent();
    EXPECT_EQ (edit->state.toXmlString(), saved);

    // Reading the plugins wrote nothing, so the unknown type is saved as it came.
    auto original = juce::ValueTree::fromXml (xml);

    // Compares section by section with a fresh parse of the text, which leaves anything else under
    // the root out of it.
    for (auto type : { IDs::TRACK, IDs::MASTERVOLUME, IDs::MASTERPLUGINS })
        EXPECT_EQ (edit->state.getChildWithName (type).toXmlString(), original.getChildWithName (type).toXmlString());

    EXPECT_FALSE (edit->getUndoManager().canUndo());
}

TEST (PluginCache, AnUnknownTypePassesAudioThroughAndCantBeMadeNew)
{
    PluginFixture f;
    juce::ValueTree v (IDs::PLUGIN);
    v.setProperty (IDs::type, "convolver", nullptr);
    v.setProperty ("roomSize", 0.7, nullptr);
    // Inserting a state keeps an unknown type, while create at the end refuses it: there are no
    // saved settings to preserve in a new plugin.
    auto plugin = f.plugins().insertPlugin (v, 0);
    ASSERT_NE (dynamic_cast<UnknownPlugin*> (plugin.get()), nullptr);
    EXPECT_EQ (plugin->getPluginType(), "convolver");

    juce::AudioBuffer<float> buffer (2, 64);

    // The two channels differ in phase, so a swap or a mixdown would be noticed.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, std::sin ((float) i * 0.1f + (float) ch));

    juce::AudioBuffer<float> original (buffer);
    plugin->initialise ({ 0.0, 48000.0, 64 });
    plugin->applyToBuffer ({ &buffer, 0, 64, { 0.0, 1.0 }, true, false });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));

    EXPECT_EQ (f.create ("convolver"), nullptr);
    EXPECT_EQ (f.create (""), nullptr);
}
