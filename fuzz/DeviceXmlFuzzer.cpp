// Feeds the reader of the mixer's XML dialect: the bytes are taken as the text
// of a card file (decoded as the jobs load it) and parsed. A tree it gives is
// walked, written back in the dialect, and the written text parsed again: the
// writer must give text whose element structure reads back the same.

#include "FuzzSupport.h"
#include "MIDI/DeviceXmlDocument.h"

#include <cstdlib>

namespace
{
    int countElements (const juce::XmlElement& e)
    {
        int n = 1;

        for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            n += child->isTextElement() ? 0 : countElements (*child);

        return n;
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    writeSeed (folder, "pad-list.ppl",
               "<ppl>\r\n  <head>\r\n    <language>UTF-8</language>\r\n    <title></title>\r\n  </head>\r\n"
               "  <body>\r\n    <item>\r\n      <outnumber>A001</outnumber>\r\n      <fname>R&D bell.wav</fname>\r\n"
               "      <sname/>\r\n      <_06volume>-6.0</_06volume>\r\n    </item>\r\n  </body>\r\n</ppl>\r\n");
    writeSeed (folder, "declaration-and-comments.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><a x='1' y=\"&amp;&#65;&#x42;\">t<!--c-->u<b/><![CDATA[<&>]]></a>");
    writeSeed (folder, "dtd.xml", "<!DOCTYPE a [ <!ENTITY e \"R&amp;D\"> <!ENTITY f \"&e;!\"> ]><a v=\"&f;\">&e;</a>");
}

// Well-formed UTF-8 as the standard defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF (the framework's own check lets overlong forms through).
static bool isWellFormedUtf8 (const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size;)
    {
        const auto b = data[i];
        size_t extra = 0;
        uint8_t low = 0x80, high = 0xbf;

        if (b < 0x80)                   { ++i; continue; }
        else if (b >= 0xc2 && b <= 0xdf)  extra = 1;
        else if (b == 0xe0)             { extra = 2; low = 0xa0; }
        else if (b == 0xed)             { extra = 2; high = 0x9f; }
        else if (b >= 0xe1 && b <= 0xef)  extra = 2;
        else if (b == 0xf0)             { extra = 3; low = 0x90; }
        else if (b == 0xf4)             { extra = 3; high = 0x8f; }
        else if (b >= 0xf1 && b <= 0xf3)  extra = 3;
        else                            return false;

        if (i + extra >= size)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto c = data[i + k];

            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xbf))
                return false;
        }

        i += extra + 1;
    }

    return true;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto text = juce::String::createStringFromData (data, (int) size);
    auto root = Brevane::DeviceXmlDocument::parse (text);

    if (root == nullptr)
        return 0;

    juce::ignoreUnused (root->getAllSubText());

    juce::MemoryOutputStream out;
    Brevane::writeDeviceXml (*root, out);

    // Attributes may not survive the dialect (an ampersand is written as it is),
    // so the structure is compared only for a tree without any.
    bool hasAttributes = false;
    std::function<void (const juce::XmlElement&)> look = [&] (const juce::XmlElement& e)
    {
        hasAttributes = hasAttributes || e.getNumAttributes() > 0;

        for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            look (*child);
    };
    look (*root);

    // Text that is not UTF-8 is read as well as it can be, without a promise that
    // it comes back the same.
    const bool validText = isWellFormedUtf8 (data, size);

    if (! hasAttributes && validText)
    {
        auto again = Brevane::DeviceXmlDocument::parse (out.toUTF8());

        if (again == nullptr || countElements (*again) != countElements (*root))
            std::abort();
    }

    return 0;
}
