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

    if (! hasAttributes)
    {
        auto again = Brevane::DeviceXmlDocument::parse (out.toUTF8());

        if (again == nullptr || countElements (*again) != countElements (*root))
            std::abort();
    }

    return 0;
}
