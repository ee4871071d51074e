/*
 * Checks that XML nested too deeply for a recursive parser is refused, that text whose depth a
 * scan cannot tell is refused as well, and that files are replaced in a durable order. The scan
 * gives a depth or -1, and parse gives null for what it refuses. Several tests send the same text
 * through both, so the two cannot drift apart unnoticed. The last test covers the temporary files
 * that stand beside a target while it is saved.
 */
#include <gtest/gtest.h>

#include "Engine/core/TemporaryFileManager.h"
#include "Engine/core/XmlFile.h"
#include <juce_data_structures/juce_data_structures.h>
#include "Support/SyncLog.h"
#include "Support/TemporaryFolder.h"

using namespace tracktion_engine;

namespace
{
    // Wraps the inner text in matching tags: "<a>" with 2 levels gives <a><a></a></a>, which has a
    // depth of 2.
    juce::String nested (const char* open, int levels, const char* close, const char* inside = "")
    {
        return juce::String::repeatedString (open, levels) + inside + juce::String::repeatedString (close, levels);
    }
}

TEST (XmlFile, TheNestingScanSeesWhatTheParserSees)
{
    struct Case { const char* name; juce::String text; int depth; };
    // The root counts as level 1 and a self-closing element counts as a level of its own, so a, c
    // and d in the second case make 3. Whatever follows the end of the root is not counted.
    const Case cases[] = {
        { "lone element",            "<a/>",                                                      1 },
        { "declaration and comment", "<?xml version=\"1.0\"?>\n<!-- <x><x> -->\n<a><b/><c><d/></c></a>", 3 },
        { "tags in a comment",       "<a><!-- <b><b><b> --></a>",                                 1 },
        { "tags in CDATA",           "<a><![CDATA[<b><b></a>]]></a>",                             1 },
        { "'<' and '>' in values",   "<a x=\"<b>\" y='</a>'><c z=\"/>\"></c></a>",                2 },
        { "self-closing siblings",   "<a><b x=\"1\"/><b/><b></b></a>",                            2 },
        { "entities in text",        "<a>&lt;b&gt; &#60;b&#x3E; &amp;</a>",                       1 },
        { "close tags by name only", "<a><b></c></a>",                                            2 },
        { "ends with the root",      "<a/><b><c><d>",                                             1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (XmlFile::getNestingDepth (c.text, 10), c.depth);

        // The parser agrees: a document nested as deep as the scan says is read.
        auto xml = XmlFile::parse (c.text, c.depth);
        EXPECT_NE (xml, nullptr);
        // One level less must be refused, which pins the count from both sides: the second case
        // reads with a limit of 3 and fails with 2.
        EXPECT_EQ (XmlFile::parse (c.text, c.depth - 1), nullptr);
    }
}

TEST (XmlFile, TextThatCouldHideNestingFromTheScanIsRefused)
{
    // Each of these is something JUCE's parser reads differently from a plain
    // scan; repeated, each would nest it far deeper than the scan counts.
    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        { "entities from a DOCTYPE",       "<!DOCTYPE a [<!ENTITY e \"<b><b>\">]><a>&e;</a>" },
        { "entity running over a tag",     "<a><b>&#1</b>;</a>" },
        { "named entity running on",       "<a><b>&x </b>;</a>" },
        { "quote outside a value",         "<a \"x\"><b/></a>" },
        { "unquoted value",                "<a x=b><b/></a>" },
        { "comment inside a tag",          "<a <!-- x -->><b/></a>" },
        { "space before the name",         "< a><b/></a>" },
        { "unclosed",                      "<a><b></b>" },
        { "unterminated comment",          "<a><!-- </a>" },
        { "instruction before text",       "<a><?x?>b</a>" },
        { "unterminated value",            "<a x=\"</a>" },
        { "not xml",                       "hello <a/>" },
        { "empty",                         "" },
        { "broken UTF-8 at the end",       juce::String::fromUTF8 ("<URL\xfd\xfd\xfd\xfd\xfd\xfd\xfd\xfd\xfd\xfd", -1) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // As written, no text here goes deeper than two levels, so the refusal comes from its form
        // and not from its depth.
        EXPECT_EQ (XmlFile::getNestingDepth (c.text, 10), -1);
        EXPECT_EQ (XmlFile::parse (c.text), nullptr);
    }
}

TEST (XmlFile, DeepDocumentsAreRefusedAndTheDeepestAllowedRoundTrips)
{
    // Deep enough to overflow the stack in JUCE's parser.
    const int tooDeep = 100000;

    struct Case { const char* name; juce::String text; };
    // In the third case a plain count sees only two levels, r and one a, as each a seems to close.
    // If the entity runs on to the semicolon it swallows the close tag, every a stays open and the
    // real depth grows with each repeat.
    const Case deep[] = {
        { "plain",                      nested ("<a>", tooDeep, "</a>") },
        { "unclosed",                   juce::String::repeatedString ("<a>", tooDeep) },
        { "close tags eaten by entities", "<r>" + juce::String::repeatedString ("<a>&#1</a>;", tooDeep) + "</r>" },
        { "hidden in a stray quote",    "<r \"" + nested ("<a>", tooDeep, "</a>") + "\"/>" },
    };

    for (auto& c : deep)
    {
        SCOPED_TRACE (c.name);
        // The refusal has to come before the parser recurses, as a stack overflow would end the
        // whole test program.
        EXPECT_EQ (XmlFile::parse (c.text), nullptr);
    }

    // The limit is 256 levels: that deep reads, and survives the trip through a
    // value tree and back; one more is refused.
    auto deepest = XmlFile::parse (nested ("<a x=\"1\">", 256, "</a>"));
    ASSERT_NE (deepest, nullptr);
    auto tree = juce::ValueTree::fromXml (*deepest);
    auto back = tree.createXml();
    ASSERT_NE (back, nullptr);
    // Passing false makes the order of attributes count as well.
    EXPECT_TRUE (back->isEquivalentTo (deepest.get(), false));
    // The trip through the tree adds no level, so a document at the limit can still be read after
    // it is saved.
    EXPECT_EQ (XmlFile::getNestingDepth (back->toString()), 256);

    EXPECT_EQ (XmlFile::parse (nested ("<a>", 257, "</a>")), nullptr);
}

TEST (XmlFile, FilesAreReadWithTheSameBound)
{
    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("doc.xml");

    ASSERT_TRUE (file.replaceWithText (nested ("<a>", 100000, "</a>")));
    EXPECT_EQ (XmlFile::parse (file), nullptr);

    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b c=\"d\"/></a>\n"));
    auto xml = XmlFile::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("b")->getStringAttribute ("c"), "d");

    // A missing file gives the same null as a refused one, so the result alone does not tell them
    // apart.
    EXPECT_EQ (XmlFile::parse (folder.getChildFile ("missing.xml")), nullptr);
}

TEST (XmlFile, AWriteReachesTheDiskBeforeItReplacesTheFileAndItsFolderAfter)
{
    voxlane_test::TemporaryFolder folder;
    auto file = folder.getChildFile ("doc.xml");
    // Gives the atomic write an existing file to replace.
    ASSERT_TRUE (file.replaceWithText ("<old/>"));
    voxlane_test::SyncLog log { file };

    ASSERT_TRUE (XmlFile::writeAtomically (juce::XmlElement ("new"), file).wasOk());
    EXPECT_EQ (juce::parseXML (file)->getTagName(), "new");
    EXPECT_TRUE (log.replacedDurably (0));
}

TEST (TemporaryFileManager, FilesBesideATargetMatchNoPatternOfItAndOnlyTheyAreCleanedUp)
{
    voxlane_test::TemporaryFolder folder;
    auto target = folder.getChildFile ("Show.vxe");
    auto temp = TemporaryFileManager::getTemporaryFileBeside (target);

    EXPECT_EQ (temp.getParentDirectory(), folder.getFolder());
    // The name is a dot, the target's full name, ".saving-" and a suffix. It no longer ends in the
    // target's extension, so a search for *.vxe passes over it.
    EXPECT_TRUE (temp.getFileName().startsWith (".Show.vxe.saving-")) << temp.getFileName();
    EXPECT_FALSE (temp.getFileName().matchesWildcard ("*.vxe", true));
    EXPECT_FALSE (temp.exists());
    // A second call gives another name although the first file was never created, so two saves of
    // one target do not share a temporary file.
    EXPECT_NE (TemporaryFileManager::getTemporaryFileBeside (target), temp);

    // Only names of exactly this form go; the user's own files, hidden or not, stay.
    struct Case { const char* name; bool removed; };
    // The suffix must be exactly eight lower-case hex digits: 0123abcd goes, while 0123abc with
    // seven, 0123abcde with nine and the upper-case 0123ABCD stay. The leading dot is needed too.
    const Case cases[] = {
        { ".Show.vxe.saving-0123abcd",  true },
        { ".take.wav.saving-ffffffff",  true },
        { "Show.vxe",                   false },
        { ".hidden",                    false },
        { "Show_temp1a2b3c4d.vxe",      false },
        { ".Show.vxe.saving-0123abc",   false },
        { ".Show.vxe.saving-0123abcde", false },
        { ".Show.vxe.saving-0123ABCD",  false },
        { "Show.vxe.saving-0123abcd",   false },
    };

    for (auto& c : cases)
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithText ("x"));

    // Has the right form but lies in a subfolder, so it shows that the clean-up does not descend.
    auto sub = folder.getChildFile ("Podcast/.take.wav.saving-00000000");
    ASSERT_TRUE (sub.getParentDirectory().createDirectory());
    ASSERT_TRUE (sub.replaceWithText ("x"));

    // Two is the number of rows marked true; temp does not count, as only its name was made.
    EXPECT_EQ (TemporaryFileManager::removeStaleTemporaryFilesIn (folder.getFolder()), 2);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (folder.getChildFile (c.name).exists(), ! c.removed);
    }

    EXPECT_TRUE (sub.exists());
}
