/*
 * Checks the pad list in both directions: pads written as an XML file with a fixed layout, and XML
 * items read back as names, colours, levels and play settings. Some tests write a fresh pad set to
 * a temporary folder and compare the bytes or the values read again. Others hand the reader small
 * items to pin down its defaults, limits and refusals. A failed write has to leave the earlier
 * file as it was, and one test writes through a mixer link, where the card must be taken over
 * first and released afterwards.
 */
#include <gtest/gtest.h>

#include "MIDI/DeviceXmlDocument.h"
#include "MIDI/KettoraManager/LinkFixture.h"
#include "MIDI/PadListFile.h"
#include "SoundPad/PadAssign.h"
#include "Support/FileSizeLimit.h"
#include "Support/TemporaryFolder.h"

using namespace Brevane;

namespace
{
    // The tree has to stay declared before the pads: members are initialised in declaration order,
    // and the pads are built from the tree.
    struct PadSet
    {
        juce::ValueTree project { "PROJECT" };
        PadAssign pads { project };
    };

    // The caller owns the element and has to check it for null before reading from it.
    std::unique_ptr<juce::XmlElement> itemFrom (const juce::String& xml)
    {
        return DeviceXmlDocument::parse (xml);
    }

    // Months count from zero in juce::Time, so 2 is March and the file says 2024-03-09. The last
    // argument makes these local hours, so 14:05:07 is expected in every time zone.
    const juce::Time march9 (2024, 2, 9, 14, 5, 7, 0, true);
}

TEST (PadListFile, TheDefaultPadSetIsWrittenExactlyAsTheMixerReadsIt)
{
    PadSet set;
    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("kettora.ppl");

    ASSERT_TRUE (writePadListFile (set.pads, juce::URL (file), "Kettora Prime", march9).wasOk());

    // The expected bytes, line by line.
    std::string expected =
        "<ppl>\r\n"
        "  <head>\r\n"
        "    <language>UTF-8</language>\r\n"
        "    <version>1.0</version>\r\n"
        "    <date>2024-03-09</date>\r\n"
        "    <time>14:05:07</time>\r\n"
        "    <items>64</items>\r\n"
        "    <title></title>\r\n"
        "    <marker>DULM</marker>\r\n"
        "    <product>Kettora Prime</product>\r\n"
        "  </head>\r\n"
        "  <body>\r\n";

    // The colour depends on the pad's place in its bank, not on the bank: A001 and A009 are both
    // yellow, A008 and A064 both sky blue.
    const char* colours[] = { "color_yellow", "color_orange", "color_red", "color_blue",
                              "color_lime", "color_green", "color_pink", "color_skyblue" };

    // Items run bank by bank, with banks and pads counted from 1 here, while getPad() counts both
    // from 0.
    for (int bank = 1; bank <= 8; ++bank)
    {
        for (int pad = 1; pad <= 8; ++pad)
        {
            char number[8];
            // Bank 2, pad 3 gives (2 - 1) * 8 + 3 = 11, written A011; the last one, bank 8 pad 8,
            // gives A064. Three digits are the minimum width, so the items have equal length up to
            // here.
            std::snprintf (number, sizeof (number), "A%03d", (bank - 1) * 8 + pad);

            expected += std::string ("    <item>\r\n")
                      + "      <outnumber>" + number + "</outnumber>\r\n"
                      + "      <fname></fname>\r\n"
                      + "      <sname/>\r\n"
                      + "      <_06color>" + colours[pad - 1] + "</_06color>\r\n"
                      + "      <_06volume>0.0</_06volume>\r\n"
                      + "      <_06playmethod>method_latch</_06playmethod>\r\n"
                      + "      <_06advanced></_06advanced>\r\n"
                      + "      <comment>Bank" + std::to_string (bank) + "_" + std::to_string (pad) + "</comment>\r\n"
                      + "    </item>\r\n";
        }
    }

    expected += "  </body>\r\n"
                "</ppl>\r\n";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The text comparison comes first because it shows where the two differ.
    EXPECT_EQ (bytes.toString().toStdString(), expected);
    // The size is compared on the raw bytes, since the conversion to a string above could hide
    // bytes that follow a zero.
    EXPECT_EQ (bytes.getSize(), expected.size());

    // No leftovers beside it.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counting hidden files too catches a temporary file whose name starts with a dot, which the
    // count above skips.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// Round trip: the pads that were written serve as the expected values for the items read back, so
// untouched pads check the defaults as well.
TEST (PadListFile, PadsComeBackFromTheirItems)
{
    PadSet set;
    auto bell = set.pads.getPad (0, 0);
    // The name is awkward on purpose: the ampersand has to be escaped in XML, and the plus and %41
    // would turn into a space and an A if the name were decoded like part of a URL.
    bell->setFile ("R&D bell + %41.wav");
    bell->color = "color_purple";
    bell->volume = -150.0f;
    bell->playmethod = "method_touch";
    // Two pads may use one sound file, and both items then have to carry its name.
    auto shared = set.pads.getPad (7, 7);
    shared->setFile ("R&D bell + %41.wav");
    shared->volume = 10.0f;
    auto bleep = set.pads.getPad (3, 2);
    bleep->advanced = padAdvancedBleep;
    bleep->volume = -6.0f;

    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("kettora.ppl");
    ASSERT_TRUE (writePadListFile (set.pads, juce::URL (file), {}, march9).wasOk());
    EXPECT_TRUE (file.loadFileAsString().contains ("<_06volume>-150.0</_06volume>"));
    // An empty product name is still written, as an element with separate start and end tags.
    EXPECT_TRUE (file.loadFileAsString().contains ("<product></product>"));

    auto list = readPadListFile (file);
    ASSERT_NE (list, nullptr);
    auto* body = list->getChildByName ("body");
    ASSERT_NE (body, nullptr);
    ASSERT_EQ (body->getNumChildElements(), 64);

    int withTheSharedFile = 0;

    for (auto* item : body->getChildIterator())
    {
        // The pad is found by the item's own number rather than by its position in the body, so a
        // wrong number shows up as differing values.
        auto n = readPadListItemNumber (*item);
        // The range has to hold before the number is turned into a bank and pad index below. Item
        // 27, for instance, gives 26 / 8 = 3 and 26 % 8 = 2, the pad given the bleep above.
        ASSERT_TRUE (n >= 1 && n <= 64);
        auto pad = set.pads.getPad ((n - 1) / 8, (n - 1) % 8);
        auto read = readPadListItem (*item);
        SCOPED_TRACE (n);

        EXPECT_TRUE (read.fileNameCheck.wasOk());
        EXPECT_EQ (read.fname, pad->getFilename());
        EXPECT_EQ (read.color, pad->color.get());
        EXPECT_EQ (read.volume, pad->volume.get());
        EXPECT_EQ (read.playmethod, pad->playmethod.get());
        EXPECT_EQ (read.advanced, pad->advanced.get());

        if (read.fname == "R&D bell + %41.wav")
            ++withTheSharedFile;
    }

    // One for pad (0, 0) and one for pad (7, 7).
    EXPECT_EQ (withTheSharedFile, 2);
}

// A missing play method becomes method_latch, but an element that is there and empty stays empty.
// Tag names match in either case, and a level is read from its leading number, so "  -12.5dB"
// gives -12.5 while "abc" gives 0.
TEST (PadListFile, ItemsAreReadWithDefaultsForWhatIsMissing)
{
    struct Case { const char* name; const char* xml; const char* fname; const char* color; const char* playmethod; const char* advanced; float volume; };
    const Case cases[] = {
        { "empty item",       "<item/>",                                                      "", "", "method_latch", "", 0.0f },
        { "empty elements",   "<item><fname></fname><_06advanced/><_06playmethod/></item>",   "", "", "", "", 0.0f },
        { "capitals",         "<ITEM><FNAME>kick.wav</FNAME><_06COLOR>color_red</_06COLOR><_06Volume>-6.0</_06Volume></ITEM>",
                                                                                              "kick.wav", "color_red", "method_latch", "", -6.0f },
        { "all of them",      "<item><fname>a.wav</fname><_06color>color_blue</_06color><_06volume>3.0</_06volume>"
                              "<_06playmethod>method_pause</_06playmethod><_06advanced>advanced_reverb</_06advanced></item>",
                                                                                              "a.wav", "color_blue", "method_pause", "advanced_reverb", 3.0f },
        { "volume not a number", "<item><_06volume>abc</_06volume></item>",                   "", "", "method_latch", "", 0.0f },
        { "volume with spaces",  "<item><_06volume>  -12.5dB</_06volume></item>",             "", "", "method_latch", "", -12.5f },
        // Levels beyond the steps are brought to their ends.
        { "volume nan",       "<item><_06volume>nan</_06volume></item>",                      "", "", "method_latch", "", -150.0f },
        { "volume far below", "<item><_06volume>-999</_06volume></item>",                     "", "", "method_latch", "", -150.0f },
        { "volume -inf",      "<item><_06volume>-inf</_06volume></item>",                     "", "", "method_latch", "", -150.0f },
        { "volume above",     "<item><_06volume>12</_06volume></item>",                       "", "", "method_latch", "", 10.0f },
        { "volume inf",       "<item><_06volume>inf</_06volume></item>",                      "", "", "method_latch", "", 10.0f },
    };

    // The name check has to pass for these items too, including those without any file name: an
    // empty pad is no error.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto item = itemFrom (c.xml);
        ASSERT_NE (item, nullptr);
        auto read = readPadListItem (*item);
        EXPECT_EQ (read.fname, c.fname);
        EXPECT_EQ (read.color, c.color);
        EXPECT_EQ (read.playmethod, c.playmethod);
        EXPECT_EQ (read.advanced, c.advanced);
        EXPECT_EQ (read.volume, c.volume);
        EXPECT_TRUE (read.fileNameCheck.wasOk());
    }
}

// The number is what follows the first character, whatever that letter is. Text without a usable
// number gives 0, as do a negative number and one too long for an int. 65 comes back unchanged, so
// checking the upper end of the 64 pads is left to the caller.
TEST (PadListFile, ItemNumbersNameTheirPads)
{
    struct Case { const char* xml; int number; };
    const Case cases[] = {
        { "<item><outnumber>A001</outnumber></item>", 1 },
        { "<item><outnumber>A010</outnumber></item>", 10 },   // bank index 1, pad index 1
        { "<item><outnumber>A064</outnumber></item>", 64 },
        { "<item><outnumber>A065</outnumber></item>", 65 },
        { "<item><OUTNUMBER>B7</OUTNUMBER></item>",   7 },
        { "<item><outnumber>A000</outnumber></item>", 0 },
        { "<item><outnumber>A</outnumber></item>",    0 },
        { "<item><outnumber>Axyz</outnumber></item>", 0 },
        { "<item><outnumber>A-3</outnumber></item>",  0 },
        { "<item><outnumber>A99999999999999999999</outnumber></item>", 0 },
        { "<item/>",                                  0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        auto item = itemFrom (c.xml);
        ASSERT_NE (item, nullptr);
        EXPECT_EQ (readPadListItemNumber (*item), c.number);
    }
}

// Slashes and backslashes are refused on any platform, and so are names that consist of one or two
// dots. Dots inside a longer name are harmless, which is why "a..b.wav" and "..wav" pass.
TEST (PadListFile, FileNamesWithAPathAreRefused)
{
    struct Case { const char* fname; bool plain; };
    const Case cases[] = {
        { "kick 01.wav", true }, { "a..b.wav", true }, { "+%41&.wav", true }, { "..wav", true }, { "", true },
        { "../escape.wav", false }, { "..\\escape.wav", false }, { "..", false }, { ".", false },
        { "/etc/passwd", false }, { "C:\\Windows\\x.wav", false }, { "sub/x.wav", false }, { "SOUNDPAD\\x.wav", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fname);
        // Building the element directly passes the name on as it stands, so the ampersand in one
        // of the cases needs no escaping.
        juce::XmlElement item ("item");
        item.createNewChildElement ("fname")->addTextElement (c.fname);
        auto read = readPadListItem (item);

        EXPECT_EQ (read.fileNameCheck.wasOk(), c.plain);
        // The item reader and the separate check have to agree on each name.
        EXPECT_EQ (checkPadListFileName (c.fname).wasOk(), c.plain);

        if (c.plain)
        {
            EXPECT_EQ (read.fname, c.fname);
        }
        else
        {
            // A refused name is not handed out, so a caller that ignores the check gets an empty
            // pad instead of a path. The message still quotes the name.
            EXPECT_EQ (read.fname, "");
            EXPECT_TRUE (read.fileNameCheck.getErrorMessage().contains (c.fname));
        }
    }
}

// The last argument decides who owns the new item: with false the caller does, with true the body.
TEST (PadListFile, AnItemCanBeWrittenForTheCallerAlone)
{
    PadSet set;
    set.pads.getPad (1, 2)->setFile ("clap.wav");
    juce::XmlElement body ("body");

    // Not being a child of the body, this item has to be deleted here, hence the unique_ptr.
    std::unique_ptr<juce::XmlElement> item (writePadListItem (body, set.pads.getPad (1, 2), false));
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (body.getNumChildElements(), 0);
    // Bank index 1 and pad index 2 give 1 * 8 + 2 + 1 = 11. The comment element counts from 1 as
    // well, so the same pad is Bank2_3.
    EXPECT_EQ (item->getChildByName ("outnumber")->getAllSubText(), "A011");
    EXPECT_EQ (item->getChildByName ("comment")->getAllSubText(), "Bank2_3");
    EXPECT_EQ (item->getChildByName ("fname")->getAllSubText(), "clap.wav");

    // This pointer belongs to the body and must not be deleted by the caller.
    auto* kept = writePadListItem (body, set.pads.getPad (0, 0), true);
    EXPECT_EQ (body.getFirstChildElement(), kept);
}

TEST (PadListFile, AFailedWriteKeepsTheOldListAndSaysSo)
{
    PadSet set;
    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("kettora.ppl");
    // Known contents to recognise the old file by after the failures below.
    file.replaceWithText ("old list");

    auto notLocal = writePadListFile (set.pads, juce::URL ("http://localhost/kettora.ppl"), {}, march9);
    EXPECT_TRUE (notLocal.failed());

    // The SOUNDPAD folder does not exist, and the writer reports that instead of creating it.
    auto noFolder = writePadListFile (set.pads, juce::URL (folder.getChildFile ("SOUNDPAD/kettora.ppl")), {}, march9);
    EXPECT_TRUE (noFolder.failed());
    EXPECT_TRUE (noFolder.getErrorMessage().contains ("SOUNDPAD"));

    // The card fills up part of the way through the list.
    auto outcome = voxlane_test::runWithFileSizeLimit (4096, [&]
    {
        // A list of 64 items takes several times the 4096 bytes allowed, so the write breaks off
        // after it has begun.
        auto result = writePadListFile (set.pads, juce::URL (file), "Kettora Lite", march9);

        if (result.wasOk())                                             return 1;
        if (! result.getErrorMessage().contains (file.getFullPathName())) return 2;
        return 0;
    });

    EXPECT_EQ (outcome, 0) << "1: reported success, 2: the message does not name the file";
    EXPECT_EQ (file.loadFileAsString(), "old list");
    // Hidden files are counted here too, so a half-written temporary file would be noticed.
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // With the limit gone the same call succeeds, which shows that it was the limit that stopped
    // it.
    ASSERT_TRUE (writePadListFile (set.pads, juce::URL (file), "Kettora Lite", march9).wasOk());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<ppl>\r\n"));
}

TEST (PadListFile, UnreadableListsGiveNothing)
{
    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("kettora.ppl");

    EXPECT_EQ (readPadListFile (file), nullptr);   // missing

    // Elements left open make the whole list unreadable; no partial tree is returned.
    file.replaceWithText ("<ppl><head>");
    EXPECT_EQ (readPadListFile (file), nullptr);

    // UTF-16 with a byte-order mark, as some tools write it.
    file.replaceWithText (juce::String::fromUTF8 ("<ppl><body><item><fname>\xe3\x81\x82.wav</fname></item></body></ppl>"), true, true);
    auto list = readPadListFile (file);
    ASSERT_NE (list, nullptr);
    // A name outside ASCII shows that the text itself was converted properly, not just the tags
    // around it.
    EXPECT_EQ (readPadListItem (*list->getChildByName ("body")->getFirstChildElement()).fname, juce::String::fromUTF8 ("\xe3\x81\x82.wav"));
}

namespace
{
    // Plugs the mixer in before the tick and the pump, so the test body begins after the link has
    // had its chance to notice the device.
    struct PadListOnCard  : public voxlane_test::LinkFixture
    {
        PadListOnCard()
        {
            mixer.plugIn();
            tick();
            pump();
        }
    };
}

TEST_F (PadListOnCard, TheListReplacesTheCardsOwnAndNamesTheMixer)
{
    PadSet set;
    set.pads.getPad (0, 1)->setFile ("clap.wav");

    // Without the card in the computer's hands there is nowhere to write.
    EXPECT_TRUE (writePadListToDevice (set.pads, *manager).failed());

    // Declared out here because the job can return just a bool, and started as ok since a
    // juce::Result cannot be default-constructed.
    auto result = juce::Result::ok();
    ASSERT_TRUE (runJob ([&] (KettoraManager& m)
    {
        // The card has to be taken over before the write and given back after it, even if the
        // write failed; its result is therefore kept and judged after the job.
        if (! m.prepareForWriting())
            return false;

        result = writePadListToDevice (set.pads, m);
        return m.releaseStorage();
    }));

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

    auto onCard = mixer.getCardStore().getChildFile ("SOUNDPAD/kettora.ppl");
    auto list = readPadListFile (onCard);
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getChildByName ("head")->getChildByName ("product")->getAllSubText(), "Kettora Prime");
    EXPECT_EQ (list->getChildByName ("body")->getNumChildElements(), 64);
    // Pad index 1 of the first bank is the second item, so it is child 1 of the body.
    EXPECT_EQ (readPadListItem (*list->getChildByName ("body")->getChildElement (1)).fname, "clap.wav");
    EXPECT_EQ (onCard.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// The limit is inclusive: 16777216 bytes are read, 16777217 are not.
TEST (PadListFile, ReadsAtMost16MegabytesOfAList)
{
    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("kettora.ppl");
    const juce::String list ("<ppl><body><item><fname>a.wav</fname></item></body></ppl>");

    struct Case { const char* name; juce::int64 size; bool read; };
    const Case cases[] = { { "exactly 16 MB", 16 * 1024 * 1024, true }, { "one byte more", 16 * 1024 * 1024 + 1, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A FileOutputStream appends to a file that exists, so without this the second case would
        // start with the first one's 16 MB.
        file.deleteFile();

        {
            // The list, then spaces up to the size.
            juce::FileOutputStream out (file);
            // Neither UTF-16 nor a byte-order mark is asked for, so this ASCII text takes one byte
            // per character and its length can be subtracted from the size below.
            out.writeText (list, false, false, nullptr);
            out.writeRepeatedByte (' ', (size_t) (c.size - list.length()));
        }

        // The stream went out of scope above, so its buffered bytes have reached the file by now.
        ASSERT_EQ (file.getSize(), c.size);
        juce::String text;
        auto result = readPadListText (file, text);
        EXPECT_EQ (result.wasOk(), c.read) << result.getErrorMessage();
        // This reader reports a list that is too large as null, like a missing one; the reason
        // comes from readPadListText().
        EXPECT_EQ (readPadListFile (file) != nullptr, c.read);

        if (! c.read)
        {
            EXPECT_EQ (result.getErrorMessage(), "The pad list " + file.getFullPathName() + " is larger than 16 MB and was not read.");
        }
    }
}
