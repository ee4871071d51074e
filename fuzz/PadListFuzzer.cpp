// Feeds the card's pad list "kettora.ppl": the bytes are written as the file and
// read as the transfer jobs read it (readPadListFile, then every item of its
// body with readPadListItem and readPadListItemNumber). What an item gives
// must be safe to use: a plain file name or none, a level within the level
// steps, a pad number the caller can range-check. The items that name a pad
// are then put on a pad set, as a receive does, and its list written and read again.

#include "FuzzSupport.h"
#include "MIDI/DeviceXmlDocument.h"
#include "MIDI/PadListFile.h"
#include "SoundPad/PadAssign.h"

#include <cmath>
#include <cstdlib>

namespace
{
    juce::File getListFile()
    {
        auto folder = voxlane_fuzz::getScratchFolder().getChildFile ("SOUNDPAD");
        folder.createDirectory();
        return folder.getChildFile ("kettora.ppl");
    }

    const juce::Time someTime (2024, 2, 9, 14, 5, 7, 0, true);
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    juce::ValueTree project ("PROJECT");
    Brevane::PadAssign pads (project);
    pads.getPad (0, 0)->setFile ("bell & whistle.wav");
    pads.getPad (0, 0)->volume = -150.0f;
    pads.getPad (2, 5)->advanced = Brevane::padAdvancedBleep;

    auto file = getListFile();

    if (Brevane::writePadListFile (pads, juce::URL (file), "Kettora Prime", someTime).failed())
        std::abort();

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    writeSeed (folder, "written.ppl", bytes);

    writeSeed (folder, "odd-items.ppl",
               "<PPL><BODY><ITEM><OUTNUMBER>A065</OUTNUMBER><FNAME>..\\x.wav</FNAME><_06VOLUME>nan</_06VOLUME></ITEM>"
               "<item><outnumber>A010</outnumber><fname>a/b.wav</fname><_06volume>-999</_06volume></item>"
               "<item><outnumber>A1</outnumber><fname></fname><_06volume>abc</_06volume><comment>c</comment></item></BODY></PPL>");
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto file = getListFile();
    voxlane_fuzz::writeInput (file, data, size);

    auto list = Brevane::readPadListFile (file);

    if (list == nullptr)
        return 0;

    auto* body = list->getChildByName ("body");

    if (body == nullptr)
        return 0;

    juce::ValueTree project ("PROJECT");
    Brevane::PadAssign pads (project);

    for (auto* item = body->getFirstChildElement(); item != nullptr; item = item->getNextElement())
    {
        auto read = Brevane::readPadListItem (*item);

        if (read.fname.containsAnyOf ("/\\") || read.fname == ".." || read.fname == ".")
            std::abort();

        if (! std::isfinite (read.volume) || read.volume < -150.0f || read.volume > 10.0f)
            std::abort();

        auto n = Brevane::readPadListItemNumber (*item);

        if (n < 0)
            std::abort();

        if (n >= 1 && n <= 64)
        {
            auto pad = pads.getPad ((n - 1) / 8, (n - 1) % 8);

            if (pad == nullptr)
                std::abort();

            pad->color = read.color;
            pad->volume = read.volume;
            pad->playmethod = read.playmethod;
            pad->advanced = read.advanced;
            pad->filename = read.fname;
        }
    }

    // Written in memory (a file would be synced to disk for every input), then
    // read again: whatever the pads took from the card, the list still reads.
    juce::MemoryOutputStream out;
    Brevane::writeDeviceXml (*Brevane::createPadListDocument (pads, {}, someTime), out);
    auto again = Brevane::DeviceXmlDocument::parse (out.toUTF8());

    if (again == nullptr || again->getChildByName ("body") == nullptr
         || again->getChildByName ("body")->getNumChildElements() != 64)
        std::abort();

    voxlane_fuzz::dispatchPendingMessages();
    return 0;
}
