/*
 * Runs the jobs that move sound pads between a project and the mixer's SD card, in both directions
 * and for one pad or all, plus the reset to default sounds. The tests set up a pad model, a
 * project sound folder and a simulated card, run a job, and compare pads, files and the card's pad
 * list afterwards. Pads are addressed by bank and index from zero, while the list numbers them
 * from 1, so pad (1, 1) is item 1 * 8 + 1 + 1 = 10. Nearly every run ends with
 * expectCardHandedBack, because a job must return the card whether it succeeded or failed. Many
 * tests loop over cases on one fixture, so each pass first restores what the last one changed.
 */
#include "MIDI/TransferJobs/TransferFixture.h"
#include "MIDI/DeviceXmlDocument.h"
#include "MIDI/PadListFile.h"
#include "MIDI/TransferJobs/ExportSingleSoundPadThread.h"
#include "MIDI/TransferJobs/ExportSoundPadsThread.h"
#include "MIDI/TransferJobs/ImportSingleSoundPadThread.h"
#include "MIDI/TransferJobs/ImportSoundPadsThread.h"
#include "MIDI/TransferJobs/RestoreSoundPadsThread.h"
#include "MIDI/TransferJobs/SaveConfigThread.h"
#include "Support/SyncLog.h"
#include "Support/UnwritableFolder.h"

using namespace Brevane;
using voxlane_test::SimulatedMixer;
using voxlane_test::bytesOf;
using voxlane_test::writeBytes;

namespace
{
    // Holds the project side of a transfer. The order of the members matters: pads is built on the
    // project tree, and soundPadFolder on projectFolder.
    struct PadTransfers  : public voxlane_test::TransferFixture
    {
        PadTransfers()
        {
            soundPadFolder.createDirectory();
        }

        std::shared_ptr<Pad> pad (int bank, int index)    { return pads.getPad (bank, index); }

        // Gives a pad a sound by writing the file and setting its name; colour, volume and the
        // other settings stay as they were. The seed bank * 8 + index gives each pad's file its
        // own contents. Pad (0, 3) would have seed 3, which the tests use for the card's sounds,
        // so avoid it where the contents must differ.
        void assign (int bank, int index, const juce::String& name, int size = 1000)
        {
            writeBytes (soundPadFolder.getChildFile (name), size, bank * 8 + index);
            pad (bank, index)->filename = name;
        }

        /** The card's pad list: item number to fname, in the file's order. */
        std::vector<std::pair<int, juce::String>> cardItems()
        {
            // Stays empty when the list is missing, is no document or has no body, so an expected
            // size of 0 does not tell these cases apart.
            std::vector<std::pair<int, juce::String>> items;
            auto document = DeviceXmlDocument::parse (card ("SOUNDPAD/kettora.ppl").loadFileAsString());

            if (document != nullptr)
                if (auto* body = document->getChildByName ("body"))
                    for (auto* item : body->getChildIterator())
                        items.push_back ({ readPadListItemNumber (*item),
                                           DeviceTransferJob::getItemText (*item, "fname") });

            return items;
        }

        // Returns "(none)" when the document, its head or the tag is missing, and an empty string
        // when the tag is there without text, so a test can tell the two apart.
        juce::String cardHead (const char* tag)
        {
            auto document = DeviceXmlDocument::parse (card ("SOUNDPAD/kettora.ppl").loadFileAsString());
            auto* head = document != nullptr ? document->getChildByName ("head") : nullptr;
            auto* element = head != nullptr ? head->getChildByName (tag) : nullptr;
            return element != nullptr ? element->getAllSubText() : "(none)";
        }

        // Puts the pad's settings into one string to compare at once: name, colour, volume with
        // one decimal, play method and special function. A pad without a sound begins with a bar,
        // as in "|color_orange|0.0|method_latch|".
        juce::String padText (int bank, int index)
        {
            auto p = pad (bank, index);
            return p->filename.get() + "|" + p->color.get() + "|" + juce::String (p->volume.get(), 1) + "|"
                     + p->playmethod.get() + "|" + p->advanced.get();
        }

        /** Notes whether each change of the pad model came on the message thread. */
        struct ThreadWatch  : public juce::ValueTree::Listener
        {
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
            {
                (juce::MessageManager::existsAndIsCurrentThread() ? onMessageThread : elsewhere)++;
            }

            // Atomic because the job's thread and the message thread may both reach the callback.
            std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };
        };

        juce::ValueTree project { "PROJECT" };
        PadAssign pads { project };
        // Not attached by default; a test adds it around the run alone, so changes made while
        // setting up are not counted.
        ThreadWatch watch;
        voxlane_test::TemporaryFolder projectFolder;
        juce::File soundPadFolder = projectFolder.getChildFile ("Sound Pad");
    };

    void expectProgress (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // Leaves this helper, not the test, when the counts differ, which keeps the index below
        // within both lists.
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-5f) << "at " << i;
    }

    /** A pad list item in the mixer's layout. */
    juce::String item (const char* number, const char* fname, const char* colour = "color_red",
                       const char* volume = "-6.0", const char* method = "method_play", const char* advanced = "")
    {
        // The text is joined without XML escaping, so arguments must not contain characters such
        // as & or <. A null number leaves the outnumber element out altogether.
        juce::String text = "<item>";

        if (number != nullptr)
            text << "<outnumber>" << number << "</outnumber>";

        return text + "<fname>" + fname + "</fname><sname/><_06color>" + colour + "</_06color><_06volume>" + volume
                 + "</_06volume><_06playmethod>" + method + "</_06playmethod><_06advanced>" + advanced
                 + "</_06advanced><comment>c</comment></item>";
    }

    /** Default sounds of this pad list (none when it is empty) with one sound,
        "one.wav", that holds "RIFF-one". */
    RestoreSoundPadsThread::AssetOpener defaultSounds (const juce::String& padList)
    {
        // The list is captured by value because the job calls the opener after this function has
        // returned.
        return [padList] (const juce::String& path) -> std::unique_ptr<juce::InputStream>
        {
            // The last argument makes the stream keep its own copy of the bytes, so it does not
            // depend on how long the string lives.
            if (path == "Sounds/DefaultSounds/kettora.ppl" && padList.isNotEmpty())
                return std::make_unique<juce::MemoryInputStream> (padList.toRawUTF8(), padList.getNumBytesAsUTF8(), true);

            if (path == "Sounds/DefaultSounds/one.wav")
                return std::make_unique<juce::MemoryInputStream> ("RIFF-one", 8, true);

            // Null tells the job that an asset does not exist. "gone.wav" in the reset tests gets
            // this answer.
            return nullptr;
        };
    }

    // The default head states 9 items and a date in 2020 whatever is passed in, so a test can tell
    // a head that was brought up to date from one carried over.
    juce::String list (const juce::String& items, const char* head = "<head><date>2020-01-01</date><time>00:00:00</time><items>9</items><title/></head>")
    {
        return juce::String ("<ppl>") + head + "<body>" + items + "</body></ppl>\r\n";
    }
}

//==============================================================================
TEST_F (PadTransfers, SyncToTheCardSendsEverySoundAndTheWholePadList)
{
    assign (0, 0, "bell.wav", 3000);
    pad (0, 1)->filename = "bell.wav";     // shared: sent for each pad
    // Bank 3, index 5 is item 3 * 8 + 5 + 1 = 30, found at position 29 below.
    assign (3, 5, "horn.wav", 5000);
    // A sound on the card that no pad uses. The job must leave it there.
    writeBytes (card ("SOUNDPAD/old.wav"), 10);

    ExportSoundPadsThread job (*manager, pads, soundPadFolder);
    auto r = run (job);

    EXPECT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    EXPECT_EQ (bytesOf (card ("SOUNDPAD/bell.wav")), bytesOf (soundPadFolder.getChildFile ("bell.wav")));
    EXPECT_EQ (bytesOf (card ("SOUNDPAD/horn.wav")), bytesOf (soundPadFolder.getChildFile ("horn.wav")));
    EXPECT_TRUE (card ("SOUNDPAD/old.wav").existsAsFile());

    auto items = cardItems();
    // The list has an item for every pad, with an empty name where the pad has no sound. The check
    // also guards the indexing below.
    ASSERT_EQ (items.size(), 64u);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (items[(size_t) i].first, i + 1);

    EXPECT_EQ (items[0].second, "bell.wav");
    EXPECT_EQ (items[1].second, "bell.wav");
    EXPECT_EQ (items[29].second, "horn.wav");
    EXPECT_EQ (items[2].second, "");

    // The span from 0.2 to 0.7 is shared by three sends, as bell.wav goes out for two pads: each
    // adds 0.5 / 3, giving 0.366667, 0.533333 and 0.7.
    expectProgress (r.progress, { 0.1f, 0.2f, 0.366667f, 0.533333f, 0.7f, 0.7f, 0.8f, 1.0f });
    expectCardHandedBack();
}

TEST_F (PadTransfers, SyncToTheCardOutcomes)
{
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        const char* message;
        size_t cardItemsAfter;
    };

    // When a sound is missing, the card's list stays the empty one written before the run, so the
    // sounds have to go first and the list after them. With no sounds at all, the list is still
    // written with its 64 items.
    const Case cases[] = {
        { "no sounds",                 [] {},                                                   "",                                  64 },
        { "a sound missing",           [this] { pad (2, 2)->filename = "gone.wav"; },            "Failed to transfer audio file(s)",  0 },
        { "the list cannot be written", [this] { card ("SOUNDPAD/kettora.ppl").deleteFile();
                                                 card ("SOUNDPAD/kettora.ppl/x").create(); },
                                                                                                  "Failed to transfer ppl file",       0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pad (2, 2)->filename = "";
        // Removes recursively because the last case puts a folder here.
        card ("SOUNDPAD/kettora.ppl").deleteRecursively();
        ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText ("<ppl><body/></ppl>"));
        // Runs after the common setup, which it partly undoes.
        c.setUp();
        ExportSoundPadsThread job (*manager, pads, soundPadFolder);
        auto r = run (job);

        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (cardItems().size(), c.cardItemsAfter);
        expectCardHandedBack();
    }
}

//==============================================================================
TEST_F (PadTransfers, ReceiveTakesTheCardsPadsAndResetsTheRest)
{
    // The card's list has no item for this pad, so receiving must clear its sound and give it back
    // its default colour.
    assign (7, 7, "mine.wav");
    writeBytes (card ("SOUNDPAD/bell.wav"), 2000, 3);
    writeBytes (card ("SOUNDPAD/first.wav"), 20, 3);

    // Items are matched to pads by number, not by position. A004 without a colour gets its pad's
    // default, and A012 with "nan" as volume ends at -150.0. A010 names a sound the card lacks:
    // the pad takes the item's other settings but no file name, and the job still succeeds.
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (list (
        item ("A001", "first.wav")
        + item ("A001", "bell.wav", "color_blue", "3.0", "method_repeat", "advanced_bleep")    // the later one wins
        + item ("A004", "", "", "-150.0")                                                       // empty colour
        + item ("A010", "missing.wav")                                                          // not on the card
        + item ("A065", "bell.wav") + item ("A000", "bell.wav") + item (nullptr, "bell.wav")   // ignored
        + item ("A012", "", "color_pink", "nan"))));

    project.addListener (&watch);
    ImportSoundPadsThread job (*manager, pads, soundPadFolder);
    auto r = run (job);
    // Removed before the checks, so nothing later is counted and the tree holds no pointer to the
    // watch when the fixture is destroyed.
    project.removeListener (&watch);

    EXPECT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    // Without this check the next one would also pass if the job had changed nothing.
    EXPECT_GT (watch.onMessageThread.load(), 0);
    EXPECT_EQ (watch.elsewhere.load(), 0);

    struct Expected { int bank, pad; const char* text; };
    // Pad (0, 1) has no item and shows the default settings, whose colour depends on the pad's
    // position.
    const Expected expected[] = {
        { 0, 0, "bell.wav|color_blue|3.0|method_repeat|advanced_bleep" },
        { 0, 1, "|color_orange|0.0|method_latch|" },
        { 0, 3, "|color_blue|-150.0|method_play|" },
        { 1, 1, "|color_red|-6.0|method_play|" },
        { 1, 3, "|color_pink|-150.0|method_play|" },
        { 7, 7, "|color_skyblue|0.0|method_latch|" },
    };

    for (auto& e : expected)
    {
        SCOPED_TRACE (juce::String (e.bank) + "/" + juce::String (e.pad));
        EXPECT_EQ (padText (e.bank, e.pad), e.text);
    }

    EXPECT_EQ (bytesOf (soundPadFolder.getChildFile ("bell.wav")), bytesOf (card ("SOUNDPAD/bell.wav")));
    // One report for each of the 64 pads, whether or not it has an item, plus two before and two
    // after them.
    EXPECT_EQ (r.progress.size(), 2u + 64u + 1u + 1u);
    expectCardHandedBack();
}

TEST_F (PadTransfers, ReceiveOutcomes)
{
    // Pad 1 of bank 1 has a sound the failing cases must leave it.
    struct Case
    {
        const char* name;
        juce::String cardList;          // empty: the card has none
        std::function<void()> setUp;
        const char* message;
        const char* firstPad;
    };

    // A card without a list counts as a card without pads: the job succeeds and clears the
    // project's pads. A list that exists but cannot be used is a failure and changes nothing. An
    // empty message means success.
    const Case cases[] = {
        { "no pad list",             {},                                              [] {}, "",
          "|color_yellow|0.0|method_latch|" },
        { "not a document",          "<ppl><body>",                                   [] {}, "Can't find file 'Kettora.ppl'.",
          "mine.wav|color_white|0.0|method_latch|" },
        { "no body",                 "<ppl><head/></ppl>",                            [] {}, "Invalid file format 'Kettora.ppl'.",
          "mine.wav|color_white|0.0|method_latch|" },
        { "a name leaving the folder", list (item ("A001", "../escaped.wav")),        [] {},
          "The SD card names a sound with a path instead of a file name, which was not used: ../escaped.wav",
          "mine.wav|color_white|0.0|method_latch|" },
        { "the copy fails",          list (item ("A001", "bell.wav")),
          [this] { soundPadFolder.getChildFile ("bell.wav").createDirectory(); },
          "Failed to transfer audio file(s)",
          "mine.wav|color_white|0.0|method_latch|" },
    };

    writeBytes (card ("SOUNDPAD/bell.wav"), 2000, 3);
    // Real files wait where "../escaped.wav" could lead from the card, so the refusal has to come
    // from the name and not from a missing file.
    writeBytes (card ("escaped.wav"), 20, 3);
    writeBytes (mixer.getCardStore().getSiblingFile ("escaped.wav"), 20, 3);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        assign (0, 0, "mine.wav");
        // White is the default of none of the pads checked here, so it shows whether the pad was
        // left alone or reset.
        pad (0, 0)->color = "color_white";
        card ("SOUNDPAD/kettora.ppl").deleteFile();

        if (c.cardList.isNotEmpty())
        {
            ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (c.cardList));
        }

        c.setUp();
        ImportSoundPadsThread job (*manager, pads, soundPadFolder);
        auto r = run (job);

        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (padText (0, 0), c.firstPad);
        EXPECT_FALSE (projectFolder.getChildFile ("escaped.wav").exists());
        expectCardHandedBack();
        // Clears away the folder or copied file, so the next case can create what it needs.
        soundPadFolder.getChildFile ("bell.wav").deleteRecursively();
    }
}

//==============================================================================
TEST_F (PadTransfers, SendingOnePadPutsItsItemIntoTheCardsList)
{
    struct Case
    {
        const char* name;
        juce::String cardList;      // empty: the card has none
        std::vector<std::pair<int, juce::String>> itemsAfter;
        const char* itemsCount;
    };

    // 504 characters, which makes the old list longer than the one that replaces it. If the file
    // were overwritten without being cut, the old tail would remain after the new end.
    const auto longName = juce::String::repeatedString ("x", 500) + ".wav";

    // The new item takes the place of the old one, so the order 1, 10, 2 is kept; without an old
    // one it goes to the end. A card without a list still gets the sound, but no list is made for
    // it.
    const Case cases[] = {
        { "its item replaced where it stood",
          list (item ("A001", "a.wav") + item ("A010", "old.wav") + item ("A002", "b.wav")),
          { { 1, "a.wav" }, { 10, "a b+%41.wav" }, { 2, "b.wav" } }, "3" },
        { "its item appended",
          list (item ("A001", "a.wav") + item ("A002", "b.wav")),
          { { 1, "a.wav" }, { 2, "b.wav" }, { 10, "a b+%41.wav" } }, "3" },
        { "a longer list replaced by a shorter one",
          list (item ("A010", longName.toRawUTF8())),
          { { 10, "a b+%41.wav" } }, "1" },
        { "no list on the card",
          {},
          {}, "(none)" },
    };

    // The space, the plus sign and "%41" would all change if the name were treated as an encoded
    // URL. It has to reach the card and the list unaltered.
    assign (1, 1, "a b+%41.wav", 1500);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        card ("SOUNDPAD/kettora.ppl").deleteFile();
        // Removed for each case, so the comparison below cannot pass on a copy left by the case
        // before.
        card ("SOUNDPAD/a b+%41.wav").deleteFile();

        if (c.cardList.isNotEmpty())
        {
            ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (c.cardList));
        }

        ExportSingleSoundPadThread job (*manager, pad (1, 1), soundPadFolder);
        auto r = run (job);

        EXPECT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
        EXPECT_EQ (bytesOf (card ("SOUNDPAD/a b+%41.wav")), bytesOf (soundPadFolder.getChildFile ("a b+%41.wav")));
        EXPECT_EQ (cardItems(), c.itemsAfter);
        // The count is the real number of items, not the 9 the original head states.
        EXPECT_EQ (cardHead ("items"), c.itemsCount);

        if (c.cardList.isNotEmpty())
        {
            EXPECT_EQ (cardHead ("date"), "2024-05-06");
            EXPECT_TRUE (card ("SOUNDPAD/kettora.ppl").loadFileAsString().endsWith ("</ppl>\r\n"));
        }
        else
        {
            EXPECT_FALSE (card ("SOUNDPAD/kettora.ppl").exists());
        }

        // The steps are the same in all cases, including the one without a list to update.
        expectProgress (r.progress, { 0.1f, 0.3f, 0.6f, 0.8f, 1.0f });
        expectCardHandedBack();
    }
}

TEST_F (PadTransfers, SendingAPadWithoutItsSoundFails)
{
    pad (0, 0)->filename = "gone.wav";
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (list (item ("A001", "a.wav"))));
    // Kept as text, so that even a rewritten head would show as a change.
    const auto before = card ("SOUNDPAD/kettora.ppl").loadFileAsString();

    ExportSingleSoundPadThread job (*manager, pad (0, 0), soundPadFolder);
    auto r = run (job);

    EXPECT_EQ (r.result.getErrorMessage(), "Failed to transfer audio file(s)");
    EXPECT_EQ (card ("SOUNDPAD/kettora.ppl").loadFileAsString(), before);
    expectCardHandedBack();
}

TEST_F (PadTransfers, ReceivingOnePad)
{
    struct Case
    {
        const char* name;
        juce::String cardList;      // empty: the card has none
        const char* message;
        const char* padAfter;
        bool toldNotAssigned;
    };

    // An item counts as assigned when it has a sound or a special function; colour and volume
    // alone do not make it so. Then the user is told and the job succeeds with the pad unchanged,
    // while a card without any list is a failure with the same words. Unlike receiving all pads, a
    // sound missing on the card is a failure here, and an empty colour is taken over as it is.
    const Case cases[] = {
        { "its sound",              list (item ("A003", "x.wav") + item ("A010", "bell.wav", "", "-3.0", "method_touch")), "",
          "bell.wav||-3.0|method_touch|",                     false },
        { "a special function only", list (item ("A010", "", "color_lime", "1.0", "method_pause", "advanced_reverb")), "",
          "|color_lime|1.0|method_pause|advanced_reverb",     false },
        { "no item for the pad",    list (item ("A003", "bell.wav")),              "",
          "mine.wav|color_white|0.0|method_latch|",           true },
        { "an empty item",          list (item ("A010", "")),                      "",
          "mine.wav|color_white|0.0|method_latch|",           true },
        { "no list",                {},                                            "File is not assigned",
          "mine.wav|color_white|0.0|method_latch|",           false },
        { "sound missing on the card", list (item ("A010", "gone.wav")),           "Failed to transfer audio file(s)",
          "mine.wav|color_white|0.0|method_latch|",           false },
        { "a name leaving the folder", list (item ("A010", "..\\..\\escaped.wav")),
          "The SD card names a sound with a path instead of a file name, which was not used: ..\\..\\escaped.wav",
          "mine.wav|color_white|0.0|method_latch|",           false },
    };

    writeBytes (card ("SOUNDPAD/bell.wav"), 2000, 3);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All five settings are put back, because the first two cases change them.
        assign (1, 1, "mine.wav");
        pad (1, 1)->color = "color_white";
        pad (1, 1)->volume = 0.0f;
        pad (1, 1)->playmethod = "method_latch";
        pad (1, 1)->advanced = "";
        card ("SOUNDPAD/kettora.ppl").deleteFile();

        if (c.cardList.isNotEmpty())
        {
            ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (c.cardList));
        }

        juce::StringArray told;
        ImportSingleSoundPadThread job (*manager, pad (1, 1), soundPadFolder);
        // Replaces the message to the user with a list, so the test can check that it is shown
        // exactly once or not at all. It has to be set before the run.
        job.showInformation = [&] (const juce::String& text) { told.add (text); };
        auto r = run (job);

        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (padText (1, 1), c.padAfter);
        EXPECT_EQ (told, c.toldNotAssigned ? juce::StringArray ("File is not assigned") : juce::StringArray());
        expectCardHandedBack();
    }

    // The copy made by the first case. None of the later cases may have removed or changed it.
    EXPECT_EQ (bytesOf (soundPadFolder.getChildFile ("bell.wav")), bytesOf (card ("SOUNDPAD/bell.wav")));
}

//==============================================================================
TEST_F (PadTransfers, ResetPutsTheDefaultSoundsOnTheFirstBankAndKeepsTheRestOfTheCardsList)
{
    // A pad in the second bank, which the reset must not touch.
    assign (1, 0, "mine.wav");
    writeBytes (card ("SOUNDPAD/old.wav"), 10);
    // The order 10, 1, 9 is not sorted, so the result shows whether the items kept stay in the
    // card's order. Item 1 belongs to the first bank and has to give way to the default.
    card ("SOUNDPAD/kettora.ppl").replaceWithText ("<ppl><body>" + item ("A010", "ten.wav") + item ("A001", "old.wav")
                                                   + item ("A009", "nine.wav") + "</body></ppl>");

    // No opener is passed, so the job uses the sounds that come with the program.
    RestoreSoundPadsThread job (*manager, pads, soundPadFolder);
    auto r = run (job);

    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();

    const char* const names[] = { "Bell.wav", "Chime.wav", "Applause.wav", "Drum.wav", "Bleep.wav", "Buzzer.wav", "Whoosh.wav", "Fanfare.wav" };
    juce::WavAudioFormat wav;

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (pad (0, i)->getFilename(), names[i]);
        EXPECT_EQ (bytesOf (card ("SOUNDPAD").getChildFile (names[i])), bytesOf (soundPadFolder.getChildFile (names[i])));

        // Each default sound is a WAV with something to hear.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (soundPadFolder.getChildFile (names[i])), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        // At 44100 Hz, 22050 samples are half a second.
        EXPECT_GT (reader->lengthInSamples, 22050);
        juce::Range<float> level;
        reader->readMaxLevels (0, reader->lengthInSamples, &level, 1);
        // The peak may lie on either side of zero, so the lowest level is negated before the two
        // are compared.
        EXPECT_GT (juce::jmax (-level.getStart(), level.getEnd()), 0.1f);
    }

    EXPECT_EQ (padText (0, 0), "Bell.wav|color_yellow|0.0|method_play|");
    EXPECT_EQ (padText (0, 4), "Bleep.wav|color_lime|0.0|method_touch|");
    EXPECT_EQ (padText (1, 0), "mine.wav|color_yellow|0.0|method_latch|");

    // The first bank's items first, the card's others after them in their order.
    std::vector<std::pair<int, juce::String>> expectedItems;

    for (int i = 0; i < 8; ++i)
        expectedItems.push_back ({ i + 1, names[i] });

    expectedItems.push_back ({ 10, "ten.wav" });
    expectedItems.push_back ({ 9, "nine.wav" });
    EXPECT_EQ (cardItems(), expectedItems);
    // Eight defaults plus the two items kept from the card.
    EXPECT_EQ (cardHead ("items"), "10");
    // The card's list had no head at all, so these elements have to come from the reset.
    EXPECT_EQ (cardHead ("comment"), "");
    EXPECT_EQ (cardHead ("marker"), "DULM");
    EXPECT_EQ (cardHead ("product"), "Kettora Prime");

    // From 0.3 the value rises in eight steps of 0.05 to 0.7, matching the eight default sounds.
    expectProgress (r.progress, { 0.1f, 0.2f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.7f, 0.8f, 1.0f, 1.0f });
    expectCardHandedBack();
}

TEST_F (PadTransfers, ResetOutcomes)
{
    // Item 9 lies outside the first bank and must be ignored, which the check of pad (1, 0) shows.
    // Item 2 names a sound for which the opener has no data: the pad takes the settings but stays
    // without a sound.
    const juce::String goodList = list (item ("A001", "one.wav", "color_purple", "-3.0", "method_repeat")
                                        + item ("A009", "nine.wav") + item ("A002", "gone.wav"));

    struct Case
    {
        const char* name;
        juce::String assetList;     // empty: none
        bool cardExposed;
        const char* message;
        const char* firstPad;
        const char* secondPad;
        size_t cardItemsAfter;
    };

    // The pads are changed before the card is asked for, so when the card does not appear the job
    // fails but the project keeps the default pads. Broken defaults are found earlier still and
    // change nothing. In the last case the card ends with three items: the two defaults for the
    // first bank and its own item 20.
    const Case cases[] = {
        { "no default pad list",   {},                  true,  "The Default Sounds assets are broken",
          "mine.wav|color_white|0.0|method_latch|", "|color_orange|0.0|method_latch|", 1 },
        { "a default list without body", "<ppl/>",      true,  "The Default Sounds assets are broken",
          "mine.wav|color_white|0.0|method_latch|", "|color_orange|0.0|method_latch|", 1 },
        { "the card not exposed",  goodList,            false, "Could not prepare kettora for writing.",
          "one.wav|color_purple|-3.0|method_repeat|", "|color_red|-6.0|method_play|", 1 },
        { "a default sound missing", goodList,          true,  "",
          "one.wav|color_purple|-3.0|method_repeat|", "|color_red|-6.0|method_play|", 3 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both pads are set back in full, as a successful reset replaces their settings as well as
        // their sounds.
        assign (0, 0, "mine.wav");
        pad (0, 0)->color = "color_white";
        pad (0, 0)->volume = 0.0f;
        pad (0, 0)->playmethod = "method_latch";
        pad (0, 1)->filename = "";
        pad (0, 1)->color = "color_orange";
        pad (0, 1)->volume = 0.0f;
        pad (0, 1)->playmethod = "method_latch";
        ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (list (item ("A020", "twenty.wav"))));

        SimulatedMixer::Faults faults;
        // Set in each pass, so the fault of the third case is lifted again for the fourth.
        faults.volumeNeverAppears = ! c.cardExposed;
        mixer.setFaults (faults);

        RestoreSoundPadsThread job (*manager, pads, soundPadFolder, defaultSounds (c.assetList));

        auto r = run (job);

        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (padText (0, 0), c.firstPad);
        EXPECT_EQ (padText (0, 1), c.secondPad);
        EXPECT_EQ (padText (1, 0), "|color_yellow|0.0|method_latch|");
        EXPECT_EQ (cardItems().size(), c.cardItemsAfter);
        expectCardHandedBack();
    }

    EXPECT_EQ (soundPadFolder.getChildFile ("one.wav").loadFileAsString(), "RIFF-one");
}

TEST_F (PadTransfers, ResetSoundsReachTheDiskBeforeTheyReplaceTheProjectsFiles)
{
    // The project already has a file of this name, so the reset has to replace it and not just
    // create it.
    assign (0, 0, "one.wav");
    const juce::String assetList = list (item ("A001", "one.wav"));
    // Created before the run, because it has to observe the writes as they happen. The index
    // passed below picks the first file given here.
    voxlane_test::SyncLog log { soundPadFolder.getChildFile ("one.wav") };

    RestoreSoundPadsThread job (*manager, pads, soundPadFolder, defaultSounds (assetList));

    auto r = run (job);

    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    EXPECT_EQ (soundPadFolder.getChildFile ("one.wav").loadFileAsString(), "RIFF-one");
    EXPECT_TRUE (log.replacedDurably (0));
}

TEST_F (PadTransfers, ResetRetriesASoundItCannotWriteThenLeavesThePadWithout)
{
    assign (0, 0, "mine.wav");
    // Read before the folder is locked, to compare with after the run.
    const auto before = bytesOf (soundPadFolder.getChildFile ("mine.wav"));
    const juce::String assetList = list (item ("A001", "one.wav", "color_purple", "-3.0", "method_repeat"));

    voxlane_test::ScopedUnwritableFolder locked (soundPadFolder);

    // Some accounts, such as root on POSIX systems, can write despite the permissions. The retries
    // would then not happen.
    if (! locked.isUnwritable())
        GTEST_SKIP() << "the folder cannot be made unwritable here";

    RestoreSoundPadsThread job (*manager, pads, soundPadFolder, defaultSounds (assetList));

    auto r = run (job);

    EXPECT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    // The default's settings are taken but no file name, so the pad does not point to a sound that
    // was never written. The job still counts as a success.
    EXPECT_EQ (padText (0, 0), "|color_purple|-3.0|method_repeat|");
    EXPECT_EQ (bytesOf (soundPadFolder.getChildFile ("mine.wav")), before);

    // Ten more tries, half a second apart, before the card was asked for.
    juce::int64 cardAsked = -1;

    for (auto& m : mixer.getLog())
        if (m.fromProgram && m.tag == 0x23 && m.type == 2 && m.value == 4 && cardAsked < 0)
            cardAsked = m.timeMs;

    // Ten waits of 500 ms make 5000 ms, and another 500 ms are required on top. Only a lower bound
    // is checked, so a slow machine does not fail the test.
    EXPECT_GE (cardAsked - r.startedMs, 500 + 5000);
    expectCardHandedBack();
}

//==============================================================================
TEST_F (PadTransfers, TheCardsPadListIsReadOnlyWithinItsSizeAndTheCard)
{
    voxlane_test::TemporaryFolder elsewhere;
    const auto outside = elsewhere.getChildFile ("kettora.ppl");
    // A usable list with an item for pad 10. A job that followed the link would change that pad or
    // fetch bell.wav, and both are checked below.
    ASSERT_TRUE (outside.replaceWithText (list (item ("A010", "bell.wav"))));
    const auto onCard = mixer.getMountPoint().getChildFile ("SOUNDPAD/kettora.ppl").getFullPathName();

    struct Case { const char* name; std::function<void()> setUp; juce::String message; };
    const Case cases[] = {
        { "larger than 16 MB", [this]
          {
              juce::FileOutputStream out (card ("SOUNDPAD/kettora.ppl"));
              out.write (list (item ("A010", "bell.wav")).toRawUTF8(), 40);
              // Seeking to 16 * 1024 * 1024 = 16777216 and writing one byte makes the file one
              // byte larger than 16 MB without writing all of it. The stream closes at the end of
              // the lambda, so the file is complete when the job starts.
              out.setPosition (16 * 1024 * 1024);
              out.writeByte (' ');
          },
          "The pad list " + onCard + " is larger than 16 MB and was not read." },
        { "a link out of the card", [&] { ASSERT_TRUE (outside.createSymbolicLink (card ("SOUNDPAD/kettora.ppl"), true)); },
          onCard + " on the SD card leads to a place outside the card and was not used." },
    };

    using Make = std::function<std::unique_ptr<DeviceTransferJob>()>;
    // Functions that make jobs, not jobs, because each combination of card and job needs a fresh
    // one. Five jobs against two lists give ten runs, and all of them must report the same message
    // for the same list.
    const std::pair<const char*, Make> jobs[] = {
        { "receive",        [this] { return std::make_unique<ImportSoundPadsThread> (*manager, pads, soundPadFolder); } },
        { "receive one",    [this] { return std::make_unique<ImportSingleSoundPadThread> (*manager, pad (1, 1), soundPadFolder); } },
        { "send one",       [this] { return std::make_unique<ExportSingleSoundPadThread> (*manager, pad (1, 1), soundPadFolder); } },
        { "reset",          [this] { return std::make_unique<RestoreSoundPadsThread> (*manager, pads, soundPadFolder, [] (const juce::String& path)
                                                                                          -> std::unique_ptr<juce::InputStream>
                                     {
                                         // The smallest default list the reset accepts here: one
                                         // item without a sound. It lets the job get as far as the
                                         // card's list, so the failure comes from there. The text
                                         // is ASCII, so its length in characters is also its
                                         // length in bytes.
                                         const juce::String defaults ("<ppl><body><item><outnumber>A001</outnumber></item></body></ppl>");
                                         return path.endsWith ("kettora.ppl") ? std::make_unique<juce::MemoryInputStream> (defaults.toRawUTF8(), defaults.length(), true)
                                                                              : nullptr;
                                     }); } },
        { "save settings",  [this] { return std::make_unique<SaveConfigThread> (*manager, projectFolder.getChildFile ("Kettora")); } },
    };

    assign (1, 1, "mine.wav");
    writeBytes (card ("SOUNDPAD/bell.wav"), 2000, 3);

    for (auto& c : cases)
    {
        for (auto& [name, make] : jobs)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + name);
            // Deleting a link removes the link and not the file it points to, so the outside list
            // survives for the next job.
            card ("SOUNDPAD/kettora.ppl").deleteFile();
            c.setUp();
            const auto outsideBefore = outside.loadFileAsString();

            auto job = make();
            auto r = run (*job);

            EXPECT_EQ (r.result.getErrorMessage(), c.message);
            // Pad 10 is the one the outside list would change.
            EXPECT_EQ (pad (1, 1)->filename.get(), "mine.wav");
            EXPECT_FALSE (soundPadFolder.getChildFile ("bell.wav").exists());
            // Three of the jobs write to the card, so the file behind the link is also checked for
            // changes.
            EXPECT_EQ (outside.loadFileAsString(), outsideBefore);
            expectCardHandedBack();
        }
    }
}

TEST_F (PadTransfers, NothingIsReadFromOrWrittenThroughALinkOutOfTheCard)
{
    voxlane_test::TemporaryFolder elsewhere;
    writeBytes (elsewhere.getChildFile ("secret.wav"), 300, 9);
    // The link sits on the card under an ordinary name, so the name alone gives no reason to
    // refuse it.
    ASSERT_TRUE (elsewhere.getChildFile ("secret.wav").createSymbolicLink (card ("SOUNDPAD/linked.wav"), true));
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (list (item ("A001", "linked.wav"))));

    ImportSoundPadsThread receive (*manager, pads, soundPadFolder);
    // A sound behind such a link is a failure, whereas one that is simply absent leaves the pad
    // empty and lets the job succeed.
    EXPECT_EQ (run (receive).result.getErrorMessage(), "Failed to transfer audio file(s)");
    EXPECT_FALSE (soundPadFolder.getChildFile ("linked.wav").exists());
    expectCardHandedBack();

    // A card whose sound folder is a link elsewhere takes nothing.
    card ("SOUNDPAD").deleteRecursively();
    // Now the folder itself is the link. The file to be sent would have an ordinary path on the
    // card and still end up outside it.
    ASSERT_TRUE (elsewhere.getFolder().createSymbolicLink (card ("SOUNDPAD"), true));
    assign (0, 0, "mine.wav");

    ExportSingleSoundPadThread send (*manager, pad (0, 0), soundPadFolder);
    EXPECT_EQ (run (send).result.getErrorMessage(), "Failed to transfer audio file(s)");
    EXPECT_FALSE (elsewhere.getChildFile ("mine.wav").exists());
    expectCardHandedBack();
}

TEST_F (PadTransfers, ACardWithoutItsSoundFolderIsAFailureThatNamesIt)
{
    // The rest of the card stays, so it can still be handed over; just the folder for sounds is
    // missing.
    card ("SOUNDPAD").deleteRecursively();
    assign (0, 0, "mine.wav");
    const juce::String message ("The SD card has no folder \"SOUNDPAD\", so nothing was sent to it.");

    ExportSoundPadsThread sendAll (*manager, pads, soundPadFolder);
    // Sending all pads and sending one must give the same message, so the folder has to be checked
    // before any sound is copied.
    EXPECT_EQ (run (sendAll).result.getErrorMessage(), message);
    ExportSingleSoundPadThread sendOne (*manager, pad (0, 0), soundPadFolder);
    EXPECT_EQ (run (sendOne).result.getErrorMessage(), message);

    // Never made by the program: the mixer's own.
    EXPECT_FALSE (card ("SOUNDPAD").exists());
    expectCardHandedBack();
}

//==============================================================================
TEST_F (PadTransfers, ReceivingOnePadKeepsAProjectSoundOfTheSameNameThatAnotherPadUses)
{
    // What the project's folder should look like after a card's bell.wav meets a file of the same
    // name.
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        const char* padGets;
        bool projectsBellKept;      // else it holds the card's afterwards
        const char* filesAfter;
    };

    // The card's bell.wav is written with seed 3, the project's with others.
    const Case cases[] = {
        { "another pad uses a different one", [this] { assign (2, 2, "bell.wav"); },
          "bell(2).wav", true,  "bell(2).wav, bell.wav, mine.wav" },
        { "its copy is there already",        [this] { assign (2, 2, "bell.wav"); writeBytes (soundPadFolder.getChildFile ("bell(2).wav"), 2000, 3); },
          "bell(2).wav", true,  "bell(2).wav, bell.wav, mine.wav" },
        { "the next name is taken too",       [this] { assign (2, 2, "bell.wav"); writeBytes (soundPadFolder.getChildFile ("bell(2).wav"), 10, 1); },
          "bell(3).wav", true,  "bell(2).wav, bell(3).wav, bell.wav, mine.wav" },
        { "the same sound",                   [this] { assign (2, 2, "bell.wav"); writeBytes (soundPadFolder.getChildFile ("bell.wav"), 2000, 3); },
          "bell.wav",    true,  "bell.wav, mine.wav" },
        { "no other pad uses it",             [this] { writeBytes (soundPadFolder.getChildFile ("bell.wav"), 10, 1); },
          "bell.wav",    false, "bell.wav, mine.wav" },
        { "only this pad uses it",            [this] { assign (1, 1, "bell.wav", 10); },
          "bell.wav",    false, "bell.wav, mine.wav" },
    };

    writeBytes (card ("SOUNDPAD/bell.wav"), 2000, 3);
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (list (item ("A010", "bell.wav"))));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts from an empty folder, so the list of files below shows just what this case and
        // the job left.
        soundPadFolder.deleteRecursively();
        soundPadFolder.createDirectory();
        pad (2, 2)->filename = "";
        // Comes before setUp, because the last case gives this same pad bell.wav instead. The file
        // mine.wav stays in the folder even when no pad uses it any longer.
        assign (1, 1, "mine.wav");
        c.setUp();
        // Taken after setUp and before the run, so it is the state the job finds.
        const auto projectsBell = bytesOf (soundPadFolder.getChildFile ("bell.wav"));

        ImportSingleSoundPadThread job (*manager, pad (1, 1), soundPadFolder);
        EXPECT_TRUE (run (job).result.wasOk());

        EXPECT_EQ (pad (1, 1)->filename.get(), c.padGets);
        EXPECT_EQ (bytesOf (soundPadFolder.getChildFile (c.padGets)), bytesOf (card ("SOUNDPAD/bell.wav")));
        EXPECT_EQ (bytesOf (soundPadFolder.getChildFile ("bell.wav")), c.projectsBellKept ? projectsBell : bytesOf (card ("SOUNDPAD/bell.wav")));

        juce::StringArray files;

        for (auto& f : soundPadFolder.findChildFiles (juce::File::findFiles, false))
            files.add (f.getFileName());

        // The order is by character code, where "(" comes before ".", so bell(2).wav is listed
        // ahead of bell.wav.
        files.sort (false);
        EXPECT_EQ (files.joinIntoString (", "), c.filesAfter);
        expectCardHandedBack();
    }
}

TEST_F (PadTransfers, ReceivingThePadsKeepsAProjectSoundOfTheSameNameThatAPadKeeps)
{
    // Pad 10 keeps its sound: its item names a path, which is not taken.
    assign (1, 1, "bell.wav");
    const auto before = bytesOf (soundPadFolder.getChildFile ("bell.wav"));
    writeBytes (card ("SOUNDPAD/bell.wav"), 2000, 3);
    // Items 1 and 2 both name the card's bell.wav, which must not overwrite the one pad 10 still
    // plays.
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (list (item ("A001", "bell.wav") + item ("A002", "bell.wav")
                                                                      + item ("A010", "../elsewhere.wav"))));

    ImportSoundPadsThread job (*manager, pads, soundPadFolder);
    auto r = run (job);

    // The run reports the refused path as its result, yet the checks below show that the other
    // pads were taken over.
    EXPECT_TRUE (r.result.getErrorMessage().contains ("../elsewhere.wav"));
    EXPECT_EQ (pad (1, 1)->filename.get(), "bell.wav");
    EXPECT_EQ (bytesOf (soundPadFolder.getChildFile ("bell.wav")), before);

    // Both pads that play the card's bell share its one copy.
    EXPECT_EQ (pad (0, 0)->filename.get(), "bell(2).wav");
    EXPECT_EQ (pad (0, 1)->filename.get(), "bell(2).wav");
    EXPECT_EQ (bytesOf (soundPadFolder.getChildFile ("bell(2).wav")), bytesOf (card ("SOUNDPAD/bell.wav")));
    // The project's own bell.wav and one copy of the card's. A third file would mean that the
    // second pad had been given a copy of its own.
    EXPECT_EQ (soundPadFolder.getNumberOfChildFiles (juce::File::findFiles), 2);
    expectCardHandedBack();
}
