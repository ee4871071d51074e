/*
 * Checks the set of eight banks of eight pads: how it is built or repaired from a project's tree,
 * when it counts as changed, and how it comes back from a saved project. Most tests build a
 * juce::ValueTree, some of them from XML, and construct a PadAssign on it, which works in that
 * same tree and does not take a copy. Results are therefore read both through the pad objects and
 * from the tree's properties. Changes made before the message loop first turns are forgotten when
 * it does, so the tests of that flag depend on when messages are pumped.
 */
#include <gtest/gtest.h>

#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "SoundPad/PadAssign.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"

#include <limits>

using namespace Brevane;

namespace
{
    // XML that can't be parsed gives an invalid tree instead of an error, so a slip in a test's
    // string shows up later as missing data.
    juce::ValueTree projectTreeFrom (const juce::String& xml)
    {
        auto parsed = juce::parseXML (xml);
        return parsed != nullptr ? juce::ValueTree::fromXml (*parsed) : juce::ValueTree();
    }

    // The caller supplies the pads of bank 1, and the other seven banks are filled with valid ones
    // so that they need no repair. EDIT comes first, which makes PADASSIGN child 1 of the project.
    // There is no white space between elements, and a test that inserts text between two banks
    // relies on that.
    juce::String padsXml (const juce::String& padsOfBank1)
    {
        juce::String xml ("<PROJECT><EDIT/><PADASSIGN><BANK name=\"BANK1\">" + padsOfBank1 + "</BANK>");

        for (int b = 2; b <= 8; ++b)
        {
            xml << "<BANK name=\"BANK" << b << "\">";

            for (int p = 1; p <= 8; ++p)
                xml << "<PAD name=\"x\" color=\"color_red\"/>";

            xml << "</BANK>";
        }

        return xml + "</PADASSIGN></PROJECT>";
    }

    // Adds seven valid pads to the given one, so the bank has its full eight and the pad under
    // test is at index 0.
    juce::String eightPads (const juce::String& firstPad)
    {
        return firstPad + juce::String::repeatedString ("<PAD color=\"color_red\"/>", 7);
    }
}

TEST (PadAssign, ANewSetHasEightBanksOfEightDefaultPads)
{
    juce::ValueTree project ("PROJECT");
    // A ValueTree is a reference to a shared node, so what the constructor adds is visible through
    // project as well.
    PadAssign pads (project);

    auto tree = project.getChildWithName ("PADASSIGN");
    ASSERT_TRUE (tree.isValid());
    // Comparing two ValueTrees asks whether they are the same node, not whether their contents
    // match.
    EXPECT_EQ (tree, pads.state);
    ASSERT_EQ (tree.getNumChildren(), 8);
    ASSERT_EQ (pads.getBanks().size(), 8u);

    // The default colour follows from the place in the bank, so it repeats in each bank.
    const char* colours[] = { "color_yellow", "color_orange", "color_red", "color_blue",
                              "color_lime", "color_green", "color_pink", "color_skyblue" };

    for (int b = 0; b < 8; ++b)
    {
        SCOPED_TRACE (b);
        auto bank = tree.getChild (b);
        EXPECT_EQ (bank.getType().toString(), "BANK");
        EXPECT_EQ (bank["name"].toString(), "BANK" + juce::String (b + 1));
        ASSERT_EQ (bank.getNumChildren(), 8);

        for (int p = 0; p < 8; ++p)
        {
            SCOPED_TRACE (p);
            auto pad = bank.getChild (p);
            EXPECT_EQ (pad["name"].toString(), "BANK" + juce::String (b + 1) + "_" + juce::String (p + 1));
            EXPECT_EQ (pad["color"].toString(), colours[p]);
            EXPECT_EQ (pad["playmethod"].toString(), "method_latch");
            EXPECT_EQ ((double) pad["volume"], 0.0);
            // An unused pad has no such property at all, which differs from an empty one: an empty
            // one would be written to the project file.
            EXPECT_FALSE (pad.hasProperty ("filename"));
            EXPECT_FALSE (pad.hasProperty ("advanced"));
            // The pad object must wrap this very node, or edits made through it would miss the
            // project.
            EXPECT_EQ (pads.getBanks()[(size_t) b]->getPads()[(size_t) p]->state, pad);
        }
    }

    // The project file lists a new pad's attributes in this order.
    EXPECT_EQ (tree.getChild (0).getChild (0).createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<PAD name=\"BANK1_1\" color=\"color_yellow\" playmethod=\"method_latch\" volume=\"0.0\"/>");

    // Building the defaults wrote to the tree, yet a new set must not ask to be saved.
    EXPECT_FALSE (pads.hasChanged());
}

TEST (PadAssign, ChangesWhileOpeningDoNotCountButLaterOnesDo)
{
    juce::ValueTree project ("PROJECT");
    PadAssign pads (project);

    // Made before the message loop turns, as a project being opened does.
    pads.getPad (0, 0)->color = "color_red";
    // The flag does go up at once. It is cleared by a call that the constructor posts and that
    // runs when the loop first turns.
    EXPECT_TRUE (pads.hasChanged());
    voxlane_test::pumpMessagesFor (10);
    EXPECT_FALSE (pads.hasChanged());

    struct Case { const char* name; std::function<void()> change; };
    // Covers the kinds of change a tree can report: a property set on a pad or a bank, a child
    // added and a child removed. Even the selected pad counts. The removal stands last because it
    // leaves bank 2 one pad short.
    const Case cases[] = {
        { "pad property", [&] { pads.getPad (7, 7)->volume = -6.0f; } },
        { "bank name",    [&] { pads.getBanks()[3]->name = "B"; } },
        { "selection",    [&] { pads.state.getOrCreateChildWithName (PadIDs::PadViewState, nullptr)
                                    .setProperty (PadIDs::currentPad, 3, nullptr); } },
        { "pad removed",  [&] { pads.getBanks()[1]->state.removeChild (0, nullptr); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without this, the flag from the case before would hide a change that goes unnoticed.
        pads.clearChanged();
        c.change();
        EXPECT_TRUE (pads.hasChanged());
    }
}

TEST (PadAssign, TheClearingCallDoesNotOutliveTheSet)
{
    juce::ValueTree project ("PROJECT");
    auto pads = std::make_unique<PadAssign> (project);
    // Destroys the set while its posted call is still waiting in the queue.
    pads.reset();

    // The posted call runs now and must find the set gone.
    voxlane_test::pumpMessagesFor (10);
    // There is no value to compare; getting this far without a crash is the result.
    SUCCEED();
}

TEST (PadAssign, LoadingRepairsColoursOutsideTheTableWithoutCountingAChange)
{
    struct Case { const char* name; const char* pad; const char* expected; };
    // The match is exact, so a different case or a trailing space makes a colour unknown, and
    // unknown colours become white. The purple case shows that a known colour which is no pad's
    // default is kept.
    const Case cases[] = {
        { "absent",         "<PAD name=\"p\"/>",                        "color_white" },
        { "empty",          "<PAD color=\"\"/>",                        "color_white" },
        { "unknown",        "<PAD color=\"color_gold\"/>",              "color_white" },
        { "other case",     "<PAD color=\"Color_Red\"/>",               "color_white" },
        { "trailing space", "<PAD color=\"color_red \"/>",              "color_white" },
        { "in the table",   "<PAD color=\"color_purple\"/>",            "color_purple" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto project = projectTreeFrom (padsXml (eightPads (c.pad)));
        PadAssign pads (project);

        EXPECT_EQ (pads.getPad (0, 0)->state["color"].toString(), c.expected);
        // The neighbour's valid colour must not be touched by the repair.
        EXPECT_EQ (pads.getPad (0, 1)->state["color"].toString(), "color_red");
        EXPECT_FALSE (pads.hasChanged());
    }
}

TEST (PadAssign, LoadingKeepsStoredValuesAndRepairsALevelThatIsNotANumber)
{
    auto project = projectTreeFrom (padsXml (eightPads ("<PAD name=\"n\" filename=\"bell.wav\" playmethod=\"method_touch\" "
                                                        "advanced=\"advanced_bleep\" color=\"color_blue\" volume=\"-6.5\"/>")));
    // Child 1 is PADASSIGN, its child 0 is BANK1, and child 1 of that is the second pad. The value
    // is set on the tree so that a real NaN is stored there and not a piece of text.
    project.getChild (1).getChild (0).getChild (1).setProperty ("volume", std::numeric_limits<double>::quiet_NaN(), nullptr);
    // Unlike an unknown colour, an unknown play method is kept as it is.
    project.getChild (1).getChild (0).getChild (2).setProperty ("playmethod", "method_unknown", nullptr);

    PadAssign pads (project);
    auto pad = pads.getPad (0, 0);

    EXPECT_EQ (pad->name.get(), "n");
    EXPECT_EQ (pad->getFilename(), "bell.wav");
    EXPECT_EQ (pad->playmethod.get(), "method_touch");
    EXPECT_EQ (pad->advanced.get(), "advanced_bleep");
    EXPECT_EQ (pad->color.get(), "color_blue");
    // Both -6.5 and 0 are exact in float, so plain equality is enough here.
    EXPECT_EQ (pad->volume.get(), -6.5f);
    EXPECT_EQ (pads.getPad (0, 1)->volume.get(), 0.0f);
    EXPECT_EQ (pads.getPad (0, 2)->playmethod.get(), "method_unknown");   // left for the editor to show as none
    EXPECT_EQ (pads.getPad (0, 3)->volume.get(), 0.0f);                    // absent
    EXPECT_FALSE (pads.hasChanged());
}

TEST (PadAssign, AViewStateBetweenBanksIsSkipped)
{
    // Puts a child of another type between the first two banks, so that a bank's number is no
    // longer its child index.
    auto xml = padsXml (eightPads ("<PAD color=\"color_red\"/>"))
                 .replace ("</BANK><BANK name=\"BANK2\">", "</BANK><PadViewState currentBank=\"1\" currentPad=\"2\"/><BANK name=\"BANK2\">");
    auto project = projectTreeFrom (xml);
    PadAssign pads (project);

    ASSERT_EQ (pads.getBanks().size(), 8u);
    EXPECT_EQ (pads.getBanks()[0]->name.get(), "BANK1");
    // Bank index 1 must give BANK2, although that node is now child 2 of the tree.
    EXPECT_EQ (pads.getBanks()[1]->name.get(), "BANK2");
    // Eight banks and the view state: skipping it while reading must not remove it.
    EXPECT_EQ (pads.state.getNumChildren(), 9);
    EXPECT_EQ (pads.state.getChildWithName ("PadViewState")["currentPad"].toString(), "2");
}

TEST (PadAssign, ASetOfAnotherShapeIsBroughtToEightBanksOfEightPads)
{
    // Stored pads get names and file names made of bank and pad number, such as f2_5.wav, so a
    // survivor can be told from a default and any shift in position shows.
    auto bank = [] (int number, int numPads)
    {
        juce::String xml;
        xml << "<BANK name=\"BANK" << number << "\">";

        for (int p = 1; p <= numPads; ++p)
            xml << "<PAD name=\"kept" << number << "_" << p << "\" filename=\"f" << number << "_" << p << ".wav\" color=\"color_red\"/>";

        return xml + "</BANK>";
    };

    struct Case { const char* name; std::vector<int> padsPerBank; };
    // Too few banks or pads are filled up at the end and surplus ones are dropped from the end. In
    // the short bank, pads 1 to 5 stay and 6 to 8 are new; of the ten banks, the last two go.
    const Case cases[] = {
        { "no banks",         {} },
        { "three banks",      { 8, 8, 8 } },
        { "ten banks",        { 8, 8, 8, 8, 8, 8, 8, 8, 8, 8 } },
        { "short bank",       { 8, 5, 8, 8, 8, 8, 8, 8 } },
        { "long bank",        { 8, 8, 8, 8, 8, 8, 8, 9 } },
        { "empty bank",       { 0, 8, 8, 8, 8, 8, 8, 8 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String xml ("<PROJECT><EDIT/><PADASSIGN>");

        for (size_t b = 0; b < c.padsPerBank.size(); ++b)
            xml << bank ((int) b + 1, c.padsPerBank[b]);

        auto project = projectTreeFrom (xml + "</PADASSIGN></PROJECT>");
        PadAssign pads (project);

        ASSERT_EQ (pads.getBanks().size(), 8u);
        ASSERT_EQ (pads.state.getNumChildren(), 8);

        for (int b = 0; b < 8; ++b)
        {
            SCOPED_TRACE (b);
            auto bankTree = pads.state.getChild (b);
            EXPECT_EQ (pads.getBanks()[(size_t) b]->state, bankTree);
            EXPECT_EQ (bankTree["name"].toString(), "BANK" + juce::String (b + 1));
            ASSERT_EQ (bankTree.getNumChildren(), 8);
            ASSERT_EQ (pads.getBanks()[(size_t) b]->getPads().size(), 8u);

            // Banks that the file did not have count as holding no stored pads, so all eight are
            // expected to be defaults.
            const int stored = b < (int) c.padsPerBank.size() ? c.padsPerBank[(size_t) b] : 0;

            for (int p = 0; p < 8; ++p)
            {
                auto pad = pads.getPad (b, p);
                // Objects and nodes must stay in step after the repair, or an edit would land on
                // another pad.
                EXPECT_EQ (pad->state, bankTree.getChild (p));
                EXPECT_EQ (pad->getBankIndex(), b);
                EXPECT_EQ (pad->getIndexInBank(), p);

                if (p < stored)
                {
                    EXPECT_EQ (pad->getFilename(), "f" + juce::String (b + 1) + "_" + juce::String (p + 1) + ".wav");
                }
                else
                {
                    const juce::StringArray colours { "color_yellow", "color_orange", "color_red", "color_blue",
                                                      "color_lime", "color_green", "color_pink", "color_skyblue" };
                    // Comparing the XML checks the values, their order and the absence of further
                    // attributes in one go. Pad 6 of bank 2, for example, must be BANK2_6 in
                    // color_green.
                    EXPECT_EQ (pad->state.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                               "<PAD name=\"BANK" + juce::String (b + 1) + "_" + juce::String (p + 1) + "\" color=\""
                                 + colours[p] + "\" playmethod=\"method_latch\" volume=\"0.0\"/>");
                }
            }
        }

        EXPECT_FALSE (pads.hasChanged());
        // An index outside the set gives a null pointer, below zero as well as past the end, so
        // callers have to check what they get.
        EXPECT_EQ (pads.getPad (8, 0), nullptr);
        EXPECT_EQ (pads.getPad (0, 8), nullptr);
        EXPECT_EQ (pads.getPad (-1, 0), nullptr);
    }
}

TEST (PadAssign, SetFileKeepsTheFileNameAndClearsTheSpecialFunction)
{
    struct Case { const char* path; const char* expected; };
    // Slash and backslash both separate folders on every platform, since a project may hold paths
    // from another system. In the mixed case the last separator of either kind decides. An empty
    // path empties the file name.
    const Case cases[] = {
        { "C:\\Users\\me\\Sounds\\kick.wav", "kick.wav" },
        { "/home/me/Sound Pad/kick.wav",     "kick.wav" },
        { "mixed/dir\\bell.wav",             "bell.wav" },
        { "bell.wav",                        "bell.wav" },
        { "",                                "" },
    };

    juce::ValueTree project ("PROJECT");
    PadAssign pads (project);
    auto pad = pads.getPad (2, 4);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Set again for each case, because the call before has cleared it.
        pad->advanced = padAdvancedReverb;
        pad->setFile (c.path);
        EXPECT_EQ (pad->state["filename"].toString(), c.expected);
        EXPECT_EQ (pad->state["advanced"].toString(), "");
    }
}

TEST (PadAssign, PadsKnowTheirPlaceUntilTheSetGoes)
{
    std::shared_ptr<Pad> held;

    {
        juce::ValueTree project ("PROJECT");
        PadAssign pads (project);
        // The shared pointer keeps the pad alive beyond the block, while the set and the project
        // go at its end.
        held = pads.getBanks()[1]->getPads()[2];   // bank 2, pad 3

        EXPECT_EQ (held->getBankIndex(), 1);
        EXPECT_EQ (held->getIndexInBank(), 2);
        EXPECT_EQ (held->name.get(), "BANK2_3");
    }

    // An editor or a job may still hold it.
    EXPECT_EQ (held->getBankIndex(), -1);
    // With its set gone a pad answers -1 for both places, so code that holds on to a pad must test
    // for that before using them as indices.
    EXPECT_EQ (held->getIndexInBank(), -1);
}

TEST (PadAssign, ColourAndPlayMethodTables)
{
    struct Case { const char* name; juce::uint32 argb; };
    // The first ten names are in the table. The last three are not and share one fallback colour,
    // which differs from the white that loading puts in place of an unknown name.
    const Case cases[] = {
        { "color_yellow", 0xFFF7D436 }, { "color_orange", 0xFFF29100 }, { "color_red", 0xFFF03030 },
        { "color_blue", 0xFF3090F0 }, { "color_lime", 0xFF60C060 }, { "color_green", 0xFF009060 },
        { "color_pink", 0xFFF090CC }, { "color_skyblue", 0xFF90C0F0 }, { "color_white", 0xFFF0F0F0 },
        { "color_purple", 0xFFC060C0 }, { "color_gold", 0xFFF0FFFF }, { "", 0xFFF0FFFF }, { "COLOR_RED", 0xFFF0FFFF },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (padColourToArgb (c.name), c.argb);
    }

    EXPECT_EQ (getPadColours().size(), 10u);

    auto methods = getPadPlayMethods();
    ASSERT_EQ (methods.size(), 6u);
    const char* keys[] = { "method_latch", "method_pause", "method_replay", "method_play", "method_repeat", "method_touch" };
    const char* labels[] = { "Latch", "Pause", "RePlay", "One Shot", "Repeat", "Touch" };

    for (int i = 0; i < 6; ++i)
    {
        // Ids count from 1 in table order, so method_latch is 1 and method_touch is 6.
        EXPECT_EQ (methods[(size_t) i].id, i + 1);
        EXPECT_EQ (methods[(size_t) i].key, keys[i]);
        EXPECT_EQ (methods[(size_t) i].label, labels[i]);
    }
}

TEST (PadAssign, PadsGoThroughTheProjectFile)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    ProjectManager manager { &engine.get(), folder.getChildFile ("Recents.xml") };

    auto project = manager.createProject ("Pads", folder.getFolder().getFullPathName(), false);
    ASSERT_NE (project, nullptr);
    // Taken now because the project object is released before the file is opened again.
    auto file = project->getFile();

    {
        auto pads = project->getPadAssign();
        auto pad = pads->getPad (3, 6);
        // The ampersand has to be escaped in XML, so this name also tests that it is read back
        // unharmed.
        pad->setFile ("bell & whistle.wav");
        pad->color = "color_purple";
        pad->playmethod = "method_repeat";
        pad->volume = -12.0f;
        pads->getPad (7, 0)->advanced = padAdvancedBleep;
        // The view state is stored beside the banks and has to survive saving too.
        pads->state.getOrCreateChildWithName (PadIDs::PadViewState, nullptr).setProperty (PadIDs::currentBank, 3, nullptr);
        EXPECT_TRUE (project->hasChanged());
    }

    ASSERT_TRUE (project->save());
    EXPECT_FALSE (project->hasChanged());
    // A deep copy, so the comparison below rests on a snapshot that nothing else can alter.
    auto saved = project->getState().getChildWithName ("PADASSIGN").createCopy();
    // Lets go of the first project, so what follows has to come from the file on disk.
    project.reset();

    Project reloaded (file, engine.get(), &manager);
    ASSERT_TRUE (reloaded.isValid());
    auto pads = reloaded.getPadAssign();
    // Compares contents, since the reloaded nodes are new ones and == would be false.
    EXPECT_TRUE (pads->state.isEquivalentTo (saved));

    auto pad = pads->getPad (3, 6);
    EXPECT_EQ (pad->getFilename(), "bell & whistle.wav");
    EXPECT_EQ (pad->color.get(), "color_purple");
    EXPECT_EQ (pad->playmethod.get(), "method_repeat");
    EXPECT_EQ (pad->advanced.get(), "");
    EXPECT_EQ (pad->volume.get(), -12.0f);
    EXPECT_EQ (pads->getPad (7, 0)->advanced.get(), "advanced_bleep");
    // A pad nobody touched must return with its default name as well.
    EXPECT_EQ (pads->getPad (0, 0)->name.get(), "BANK1_1");
    EXPECT_FALSE (reloaded.hasChanged());
}
