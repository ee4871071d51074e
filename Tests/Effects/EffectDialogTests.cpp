// The effect rack over a track's plugin list and the list of available
// effects, off the desktop: where a new effect goes, adding, removing, undo,
// the engine's limit, and the tree of built-in and scanned plugins.

#include "Engine/PluginFixture.h"
#include "Effects/EffectDialogWindow.h"
#include "Effects/NoiseGatePlugin.h"
#include "Support/MessagePump.h"

using namespace Brevane;
using namespace tracktion_engine;

namespace
{
    // An effect rack dialog's content without a window, on the track of the base fixture. Tests
    // work it as a user would: select() picks an entry of the tree, add() clicks a slot's button
    // and lets the messages run, and listSummary() then shows what really ended up in the track's
    // plugin list, apart from what the slot labels say.
    struct RackFixture  : public voxlane_test::PluginFixture
    {
        RackFixture()
        {
            // Makes the noise gate's type known to the plugin manager, which can then create it by
            // its type name like the engine's own effects.
            engine->getPluginManager().createBuiltInType<NoiseGatePlugin>();
            content = std::make_unique<EffectDialogContent> (track());
            content->setSize (588, 364);
        }

        // The content works on the base fixture's track, so it has to go before the base class is
        // torn down.
        ~RackFixture()
        {
            content.reset();
        }

        EffectDialogContent::EffectRackComponent& slot (int i) const    { return *content->rack.slots[i]; }

        // Looked up afresh on each call, so it also holds after the tree has been rebuilt.
        juce::TreeViewItem& builtInGroup() const                      { return *content->rootItem->getSubItem (0); }

        // Searches the built-in group only. The second "true" deselects everything else, so one
        // entry at most is selected afterwards; a name that isn't found silently leaves the
        // selection as it was.
        void select (const juce::String& name)
        {
            for (int i = 0; i < builtInGroup().getNumSubItems(); ++i)
                if (auto* item = dynamic_cast<PluginTreeItem*> (builtInGroup().getSubItem (i)))
                    if (item->desc.name == name)
                        item->setSelected (true, true);
        }

        // triggerClick() only posts the click, so nothing has happened until messages are handled.
        // Whether the effect was really added is left to the caller to check.
        void add (int slotNumber, const juce::String& name)
        {
            select (name);
            slot (slotNumber).addButton.triggerClick();
            voxlane_test::pumpMessagesFor (10);
        }

        /** The types and slots of the track's plugins in list order: "volume compressor:0". */
        juce::String listSummary() const
        {
            // A plugin without a rack slot gives its bare type. That tells rack effects from the
            // track's other plugins, and the summary of a new track can be reused as the tail of
            // later expectations.
            juce::StringArray items;

            for (auto* p : plugins())
                items.add (p->getPluginType() + (p->state.hasProperty ("effectRackIndex")
                                                    ? ":" + p->state["effectRackIndex"].toString() : juce::String()));

            return items.joinIntoString (" ");
        }

        std::unique_ptr<EffectDialogContent> content;
    };

    // A bare track state with one PLUGIN child per number, in that order; a negative number makes
    // a plugin that belongs to no slot. The NAME child in front makes positions among all children
    // differ from positions among plugins.
    juce::ValueTree trackWith (std::initializer_list<int> slots)
    {
        juce::ValueTree track ("TRACK");
        track.appendChild (juce::ValueTree ("NAME"), nullptr);

        for (auto s : slots)
        {
            juce::ValueTree plugin (IDs::PLUGIN);

            // The property is left out altogether, not set to -1, as for a plugin that never was
            // in the rack.
            if (s >= 0)
                plugin.setProperty ("effectRackIndex", s, nullptr);

            track.appendChild (plugin, nullptr);
        }

        return track;
    }
}

TEST (EffectRack, InsertIndexKeepsRackEffectsInSlotOrderAheadOfOthers)
{
    // The new effect goes before the first plugin that has no slot or whose slot isn't lower. With
    // slots 0 and 5 and two plugins outside the rack, slot 3 passes 0 and stops at 5, giving index
    // 1; slot 5 also gives 1, in front of the one already there. With 1, 3 and one outside, slot 4
    // passes both and stops at the outsider, giving 2.
    struct Case { std::initializer_list<int> existing; int slot; int expected; };
    const Case cases[] =
    {
        { {}, 0, 0 },
        { {}, 5, 0 },
        { { 0, 5, -1, -1 }, 3, 1 },
        { { 0, 5, -1, -1 }, 5, 1 },
        { { 0, 5, -1, -1 }, 0, 0 },
        { { 0, 1, 2 }, 4, 3 },           // all lower: appended
        { { -1, -1 }, 2, 0 },
        { { 1, 3, -1 }, 2, 1 },
        { { 1, 3, -1 }, 4, 2 },
    };

    for (auto& c : cases)
    {
        auto track = trackWith (c.existing);
        SCOPED_TRACE (track.toXmlString().toStdString() + " slot " + std::to_string (c.slot));
        EXPECT_EQ (EffectDialogContent::getInsertIndex (track, c.slot), c.expected);
    }

    // The first plugin of a slot wins; other elements don't count.
    auto track = trackWith ({ -1, 2, 2 });
    // Index 1 counts plugins only; among all children, with NAME first, this plugin would be at 2.
    EXPECT_EQ (EffectDialogContent::findPluginIndex (track, 2), 1);
    EXPECT_EQ (EffectDialogContent::findPluginIndex (track, 0), -1);
    EXPECT_EQ (getPluginStates (track).size(), 3);
}

TEST (EffectRack, NewTrackShowsSixEmptySlots)
{
    RackFixture f;
    ASSERT_EQ (f.content->rack.slots.size(), 6);

    for (auto* s : f.content->rack.slots)
    {
        SCOPED_TRACE (s->slot);
        EXPECT_EQ (s->nameLabel.getText(), juce::String ("(empty)"));
        EXPECT_TRUE (s->addButton.isEnabled());
        EXPECT_FALSE (s->removeButton.isEnabled());
        EXPECT_EQ (s->getHeight(), 32);
    }
}

TEST (EffectRack, AddsRemovesAndFollowsUndo)
{
    RackFixture f;
    // What a new track already holds, so that the expectations below don't depend on it. Rack
    // effects must come in front of it.
    const auto trackOwn = f.listSummary();

    // Slot 3 is filled after slot 5 on purpose: the equaliser has to go between the two in the
    // list, not at the end of the rack effects.
    f.add (0, "Compressor/Limiter");
    f.add (5, "Reverb");
    f.add (3, "4-Band Equaliser");

    EXPECT_EQ (f.listSummary(), "compressor:0 4bandEq:3 reverb:5 " + trackOwn);
    EXPECT_EQ (f.slot (3).nameLabel.getText(), juce::String ("4-Band Equaliser"));
    EXPECT_FALSE (f.slot (3).addButton.isEnabled());
    EXPECT_TRUE (f.slot (3).removeButton.isEnabled());

    // The filter starts as a 100 Hz high-pass.
    f.add (1, "Low/High-Pass Filter");
    auto* filter = dynamic_cast<LowPassPlugin*> (f.slot (1).getPlugin());
    ASSERT_NE (filter, nullptr);
    EXPECT_EQ (filter->mode.get(), juce::String ("highpass"));
    EXPECT_FLOAT_EQ (filter->frequency->getCurrentValue(), 100.0f);

    f.add (2, "NoiseGate");
    EXPECT_EQ (f.slot (2).getPlugin()->getPluginType(), juce::String ("noisegate"));

    // A group selected, or a filled slot: nothing is added.
    auto before = f.listSummary();
    f.builtInGroup().setSelected (true, true);
    f.slot (4).addButton.triggerClick();
    voxlane_test::pumpMessagesFor (10);
    EXPECT_EQ (f.listSummary(), before);
    EXPECT_EQ (f.slot (4).nameLabel.getText(), juce::String ("(empty)"));

    // Removing leaves the others.
    f.edit->getUndoManager().beginNewTransaction();
    // The transaction begun just before holds only this removal, so a single undo brings back the
    // equaliser and leaves the effects added earlier alone.
    f.slot (3).removeButton.triggerClick();
    voxlane_test::pumpMessagesFor (10);
    EXPECT_EQ (f.slot (3).nameLabel.getText(), juce::String ("(empty)"));
    EXPECT_EQ (f.listSummary(), "compressor:0 lowpass:1 noisegate:2 reverb:5 " + trackOwn);

    // Undo brings it back; redo takes it away again, and the slot follows at once.
    f.edit->getUndoManager().undo();
    voxlane_test::pumpMessagesFor (10);
    EXPECT_EQ (f.slot (3).nameLabel.getText(), juce::String ("4-Band Equaliser"));
    f.edit->getUndoManager().redo();
    // No messages are handled between the redo and this check, so the label must change within the
    // redo call itself.
    EXPECT_EQ (f.slot (3).nameLabel.getText(), juce::String ("(empty)"));

    // An undo that takes an added effect away shows at once too.
    f.edit->getUndoManager().beginNewTransaction();
    // In a transaction of its own, so that the undo takes away the phaser and nothing before it.
    f.add (4, "Phaser");
    EXPECT_EQ (f.slot (4).nameLabel.getText(), juce::String ("Phaser"));
    f.edit->getUndoManager().undo();
    EXPECT_EQ (f.slot (4).nameLabel.getText(), juce::String ("(empty)"));

    // Plugins outside the rack are never shown.
    f.plugins().insertPlugin (f.create ("noisegate"), -1, nullptr);
    // This noise gate was put straight into the list without a rack index, so slot 4, empty again
    // since the undo, must not pick it up.
    voxlane_test::pumpMessagesFor (10);
    EXPECT_EQ (f.slot (4).nameLabel.getText(), juce::String ("(empty)"));
}

TEST (EffectRack, ATrackThatIsFullTakesNothingMore)
{
    RackFixture f;

    // The delays are appended without a rack index, so every slot stays empty and the engine's
    // limit is all that can stop the effect added below.
    while (f.plugins().canAddPlugin())
        f.plugins().insertPlugin (f.create ("delay"), -1, nullptr);

    EXPECT_EQ (f.plugins().size(), f.plugins().getMaximumNumberOfPlugins());
    EXPECT_EQ (f.plugins().getMaximumNumberOfPlugins(), 16);
    auto before = f.listSummary();

    f.add (0, "Chorus");
    EXPECT_EQ (f.listSummary(), before);
    EXPECT_EQ (f.slot (0).nameLabel.getText(), juce::String ("(empty)"));
    EXPECT_TRUE (f.slot (0).addButton.isEnabled());
}

TEST (PluginTree, BuiltInEffectsComeFirstThenScannedEffectsByCategory)
{
    RackFixture f;
    auto& root = *f.content->rootItem;
    ASSERT_EQ (root.getNumSubItems(), 1);   // nothing scanned

    struct Entry { const char* name; const char* type; };
    // The order matters as well as the names: an entry's position goes into its identifier.
    const Entry entries[] =
    {
        { "NoiseGate", "noisegate" }, { "4-Band Equaliser", "4bandEq" }, { "Reverb", "reverb" },
        { "Delay", "delay" }, { "Chorus", "chorus" }, { "Phaser", "phaser" },
        { "Compressor/Limiter", "compressor" }, { "Pitch Shifter", "pitchShifter" },
        { "Low/High-Pass Filter", "lowpass" },
    };

    auto& group = f.builtInGroup();
    EXPECT_EQ (group.getUniqueName(), juce::String ("Builtin Plugins"));
    ASSERT_EQ (group.getNumSubItems(), 9);

    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (i);
        auto* item = dynamic_cast<PluginTreeItem*> (group.getSubItem (i));
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (item->desc.name, juce::String (entries[i].name));
        EXPECT_EQ (item->xmlType, juce::String (entries[i].type));
        // Numbered from 1 in tree order: Reverb, at index 2, is "3_trkbuiltin".
        EXPECT_EQ (item->desc.fileOrIdentifier, juce::String (i + 1) + "_trkbuiltin");
        EXPECT_EQ (item->desc.pluginFormatName, juce::String ("Built-in"));
        EXPECT_EQ (item->desc.category, juce::String (entries[i].type));
        EXPECT_FALSE (item->desc.isInstrument);

        // Shows that the type name stored in the entry is one the engine can make a plugin from.
        auto plugin = item->create (*f.edit);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getPluginType(), juce::String (entries[i].type));
    }

    // Scanned plugins: folders by category after the built-ins, no instruments.
    auto describe = [] (const char* name, const char* category, bool instrument)
    {
        // Describes a plugin as a scan would report it. No such file is meant to be loaded, which
        // the failing add further down relies on. The ids come from the name, so that each
        // description has an identity of its own.
        juce::PluginDescription d;
        d.name = name;
        d.category = category;
        d.isInstrument = instrument;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = juce::String ("/usr/lib/vst3/") + name + ".vst3";
        d.uniqueId = d.deprecatedUid = juce::String (name).hashCode();
        return d;
    };

    auto& known = f.engine->getPluginManager().knownPluginList;
    // Reverb is added before Delay, yet the folders must come out as Delay, then Reverb. The synth
    // is an instrument, so its category gets no folder and the root has three items, not four.
    known.addType (describe ("Space", "Reverb", false));
    known.addType (describe ("Echoes", "Delay", false));
    known.addType (describe ("Keys", "Synth", true));

    // Opened before the rebuild so that the check below can tell whether the state was carried
    // over.
    f.content->treeView.getRootItem()->getSubItem (0)->setOpen (true);
    f.content->rebuildPluginTree();
    // Taken again after the rebuild; the references to the root and the group from before it are
    // not used any more.
    auto& rebuilt = *f.content->rootItem;

    ASSERT_EQ (rebuilt.getNumSubItems(), 3);
    EXPECT_EQ (rebuilt.getSubItem (0)->getUniqueName(), juce::String ("Builtin Plugins"));
    EXPECT_TRUE (rebuilt.getSubItem (0)->isOpen());
    EXPECT_EQ (rebuilt.getSubItem (1)->getUniqueName(), juce::String ("Delay"));
    EXPECT_EQ (rebuilt.getSubItem (2)->getUniqueName(), juce::String ("Reverb"));

    auto* space = dynamic_cast<PluginTreeItem*> (rebuilt.getSubItem (2)->getSubItem (0));
    ASSERT_NE (space, nullptr);
    EXPECT_EQ (space->xmlType, juce::String ("vst"));
    // The identifier, unlike the displayed name, tells apart plugins that share a name.
    EXPECT_EQ (space->getUniqueName(), space->desc.createIdentifierString());

    // An external plugin that can't be loaded gives nothing to add.
    space->setSelected (true, true);
    // Selecting and clicking work as usual here; only creating the plugin fails, and the list must
    // then stay exactly as it was.
    auto before = f.listSummary();
    f.slot (0).addButton.triggerClick();
    voxlane_test::pumpMessagesFor (10);
    EXPECT_EQ (f.listSummary(), before);

    // Openness follows a rebuild by name.
    rebuilt.getSubItem (0)->setOpen (false);
    // With one folder closed and another open, a rebuild that treated all folders alike would fail
    // one of the two checks.
    rebuilt.getSubItem (2)->setOpen (true);
    f.content->rebuildPluginTree();
    EXPECT_FALSE (f.content->rootItem->getSubItem (0)->isOpen());
    EXPECT_TRUE (f.content->rootItem->getSubItem (2)->isOpen());
}
