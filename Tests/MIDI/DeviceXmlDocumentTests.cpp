/*
 * Pins down the XML dialect used for device documents by parsing strings into trees and writing
 * trees back to strings. Reading takes element text literally, so references in it stay as typed,
 * while attribute values have theirs resolved. Writing escapes quotes and angle brackets but
 * leaves ampersands bare. The two sides are therefore not exact inverses, and the last test fixes
 * which texts come back changed. Malformed input gives a null pointer, not a partial tree.
 */
#include <gtest/gtest.h>

#include "MIDI/DeviceXmlDocument.h"

using namespace Brevane;

namespace
{
    std::string written (const juce::XmlElement& root, const juce::XmlElement::TextFormat& format = getDeviceXmlFormat())
    {
        juce::MemoryOutputStream out;
        writeDeviceXml (root, out, format);
        return out.toString().toStdString();
    }

    // Returns a marker string unless the element holds exactly one text child, so a comparison
    // also proves that a run broken up by a comment or an instruction was joined into one node.
    juce::String textOf (const juce::XmlElement& e)
    {
        return e.getNumChildElements() == 1 && e.getFirstChildElement()->isTextElement()
                 ? e.getFirstChildElement()->getText() : juce::String ("<not one text child>");
    }
}

TEST (DeviceXmlDocument, ElementTextIsTakenLiterally)
{
    struct Case { const char* name; const char* xml; const char* text; };
    // Line ends are an exception to literal reading: a CR LF pair and a lone CR each become one
    // LF. An undeclared name such as &nbsp; is accepted because references in element text are not
    // looked up.
    const Case cases[] = {
        { "entity kept",         "<a>x &amp; y</a>",                "x &amp; y" },
        { "bare ampersand",      "<a>R&D</a>",                      "R&D" },
        { "character reference", "<a>&#65;&lt;</a>",               "&#65;&lt;" },
        { "undeclared name",     "<a>&nbsp;</a>",                   "&nbsp;" },
        { "CR LF",               "<a>one\r\ntwo</a>",               "one\ntwo" },
        { "lone CR",             "<a>one\rtwo\r</a>",               "one\ntwo\n" },
        { "CDATA",               "<a><![CDATA[<&>]]></a>",          "<&>" },
        { "comment in a run",    "<a>x<!--c-->y</a>",               "xy" },
        { "instruction in a run", " <a> <?pi x?>y</a>",             " y" },
        { "spaces kept",         "<a>  x  </a>",                    "  x  " },
        { "UTF-8",               "<a>caf\xc3\xa9</a>",              "caf\xc3\xa9" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto root = DeviceXmlDocument::parse (juce::String::fromUTF8 (c.xml));
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "a");
        EXPECT_EQ (textOf (*root), juce::String::fromUTF8 (c.text));
    }

    // Nine characters: x, a space, the five of the kept reference, a space and y. A resolved
    // reference would leave five.
    EXPECT_EQ (textOf (*DeviceXmlDocument::parse ("<a>x &amp; y</a>")).length(), 9);
}

TEST (DeviceXmlDocument, StructureIsReadAsJuceReadsIt)
{
    auto root = DeviceXmlDocument::parse ("<?xml version=\"1.0\"?>\r\n<!-- head -->\r\n<ppl>\r\n  <head>\r\n    <title></title>\r\n"
                                          "    <language>UTF-8</language>\r\n  </head>\r\n  <BODY>  </BODY>\r\n"
                                          "  <item a='1' b=\"x &amp; &#x41;&#66;&quot;\"/>\r\n</ppl>\r\n");
    ASSERT_NE (root, nullptr);
    // Head, BODY and item make three; the line breaks and indentation between them leave no text
    // nodes.
    EXPECT_EQ (root->getNumChildElements(), 3);

    auto* head = root->getChildByName ("HEAD");   // names match in any case
    ASSERT_NE (head, nullptr);
    EXPECT_EQ (head->getChildByName ("title")->getNumChildElements(), 0);
    EXPECT_EQ (textOf (*head->getChildByName ("language")), "UTF-8");
    EXPECT_EQ (root->getChildByName ("body")->getNumChildElements(), 0);   // white space only is dropped

    auto* item = root->getChildByName ("item");
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getStringAttribute ("a"), "1");
    // Attribute values go the other way from element text: named, hexadecimal and decimal
    // references are resolved, so &#x41;&#66; reads as AB.
    EXPECT_EQ (item->getStringAttribute ("b"), "x & AB\"");

    // The declared entity's own text contains a reference, and that is resolved too: &who; stands
    // for R&amp;D, which ends up as R&D.
    auto declared = DeviceXmlDocument::parse ("<!DOCTYPE p [ <!ENTITY who \"R&amp;D\"> ]><p a=\"&who;\"/>");
    ASSERT_NE (declared, nullptr);
    EXPECT_EQ (declared->getStringAttribute ("a"), "R&D");
}

TEST (DeviceXmlDocument, MalformedTextGivesNoTree)
{
    const juce::String deep = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    const juce::String manyAttributes = "<a " + juce::String::repeatedString ("x=\"1\" ", 300) + "/>";

    struct Case { const char* name; juce::String xml; };
    // Strictness about references applies to attributes: "R&D" and "&nbsp;" are refused here
    // though both are accepted as element text. The self-referring entity must end in failure
    // rather than expand without limit.
    const Case cases[] = {
        { "empty",                    "" },
        { "white space",              "  \r\n " },
        { "malformed header",         "<?xml version=\"1.0\" <a/>" },
        { "malformed DTD",            "<!DOCTYPE a [ <a/>" },
        { "unmatched tags",           "<a><b>text" },
        { "unterminated comment",     "<a>x<!-- y</a>" },
        { "unterminated CDATA",       "<a><![CDATA[x</a>" },
        { "unmatched quotes",         "<a b=\"x/>" },
        { "undeclared entity",        "<a b=\"&nbsp;\"/>" },
        { "ampersand in attribute",   "<a b=\"R&D\"/>" },
        { "reference to nothing",     "<a b=\"&#0;\"/>" },
        { "reference past Unicode",   "<a b=\"&#x110000;\"/>" },
        { "surrogate reference",      "<a b=\"&#xD800;\"/>" },
        { "self-referring entity",    "<!DOCTYPE a [ <!ENTITY e \"&e;\"> ]><a b=\"&e;\"/>" },
        { "no tag name",              "<a>< ></a>" },
        { "missing equals",           "<a b \"1\"/>" },
        { "nested too deep",          deep },
        { "too many attributes",      manyAttributes },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (DeviceXmlDocument::parse (c.xml), nullptr);
    }

    // Together with the deep case above this brackets the nesting limit: 200 levels must parse,
    // 100000 must not.
    EXPECT_NE (DeviceXmlDocument::parse (juce::String::repeatedString ("<a>", 200) + juce::String::repeatedString ("</a>", 200)), nullptr);
}

TEST (DeviceXmlDocument, WriterEscapesOnlyQuoteAndAngleBrackets)
{
    juce::XmlElement root ("a");
    root.addTextElement (juce::String::fromUTF8 ("R&D <1> \"q\" ^` \xc3\xa9\t\x01"));
    EXPECT_EQ (written (root), "<a>R&D &lt;1&gt; &quot;q&quot; ^` \xc3\xa9\t\x01</a>\r\n");

    juce::XmlElement attributes ("a");
    attributes.setAttribute ("v", "x & \"<y>\"\n");
    EXPECT_EQ (written (attributes), "<a v=\"x & &quot;&lt;y&gt;&quot;\n\"/>\r\n");

    EXPECT_EQ (written (juce::XmlElement ("tag")), "<tag/>\r\n");
}

TEST (DeviceXmlDocument, WriterLaysOutTheDocumentAsTheMixerExpects)
{
    juce::XmlElement ppl ("ppl");
    auto* head = ppl.createNewChildElement ("head");
    head->createNewChildElement ("language")->addTextElement ("UTF-8");
    head->createNewChildElement ("title");

    EXPECT_EQ (written (ppl),
               "<ppl>\r\n"
               "  <head>\r\n"
               "    <language>UTF-8</language>\r\n"
               "    <title/>\r\n"
               "  </head>\r\n"
               "</ppl>\r\n");

    // Text followed by an element, long attribute lists, and the other format fields.
    juce::XmlElement mixed ("m");
    mixed.addTextElement ("t");
    mixed.createNewChildElement ("e");
    auto* wide = mixed.createNewChildElement ("w");

    for (int i = 0; i < 5; ++i)
        wide->setAttribute ("attribute" + juce::String (i), "value number " + juce::String (i));

    // An element right after text gets no line break, since that would add white space to the
    // text; the sibling after it goes on a line of its own. The attribute list wraps after the
    // third entry, and the continuation is indented five spaces so that it sits under attribute0.
    EXPECT_EQ (written (mixed),
               "<m>t<e/>\r\n"
               "  <w attribute0=\"value number 0\" attribute1=\"value number 1\" attribute2=\"value number 2\"\r\n"
               "     attribute3=\"value number 3\" attribute4=\"value number 4\"/>\r\n"
               "</m>\r\n");

    juce::XmlElement::TextFormat withHeader;
    withHeader.newLineChars = "\n";
    // A default TextFormat adds the XML header and a blank line, neither of which the device
    // format writes. Only its line ending is overridden here.
    EXPECT_EQ (written (ppl, withHeader),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<ppl>\n  <head>\n    <language>UTF-8</language>\n    <title/>\n  </head>\n</ppl>\n");
    // The one-line form also drops the line end after the root.
    EXPECT_EQ (written (ppl, getDeviceXmlFormat().singleLine()),
               "<ppl><head><language>UTF-8</language><title/></head></ppl>");
}

TEST (DeviceXmlDocument, ElementTextSurvivesWritingAndReadingExceptWhereTheDialectSaysOtherwise)
{
    struct Case { const char* name; const char* text; const char* readBack; };
    // The ampersand survives because neither side touches it. A less-than sign is written as &lt;
    // and then read literally, so the 7 characters of "a<b.wav" come back as 10. CR LF is written
    // unchanged and shortened to LF by the parser.
    const Case cases[] = {
        { "plain",           "kick 01.wav",           "kick 01.wav" },
        { "ampersand",       "R&D + %41.wav",         "R&D + %41.wav" },
        { "non-ASCII",       "\xe3\x81\x82.wav",      "\xe3\x81\x82.wav" },
        { "control",         "a\tb",                  "a\tb" },
        { "less-than",       "a<b.wav",               "a&lt;b.wav" },
        { "quote",           "\"q\"",                 "&quot;q&quot;" },
        { "CR LF",           "a\r\nb",                "a\nb" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::XmlElement root ("a");
        root.addTextElement (juce::String::fromUTF8 (c.text));
        auto back = DeviceXmlDocument::parse (juce::String::fromUTF8 (written (root).c_str()));
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (textOf (*back), juce::String::fromUTF8 (c.readBack));
    }
}
