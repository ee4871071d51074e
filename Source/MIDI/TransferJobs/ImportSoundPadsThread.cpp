/*
 * Replaces the settings of the project's pads with those on the card. work() first collects the
 * whole list into a table with one slot per pad, then goes through the table, receiving each sound
 * before it writes the pad on the message thread. A broken list ends the job before a pad is
 * touched, while trouble with one pad's sound is only noted and the loop goes on.
 */
#include "ImportSoundPadsThread.h"
#include "MIDI/DeviceXmlDocument.h"
#include "MIDI/PadListFile.h"
#include "Platform/SpecialFiles.h"

namespace Brevane
{

ImportSoundPadsThread::ImportSoundPadsThread (KettoraManager& m, PadAssign& p, const juce::File& folder)
    : DeviceTransferJob (m, CardAccess::forReading, TRANS ("Could not prepare kettora for loading.")),
      padAssign (p), soundPadFolder (folder)
{
}

void ImportSoundPadsThread::work()
{
    reportProgress (0.3f);

    constexpr int numPads = PadAssign::numBanks * PadAssign::numPadsPerBank;
    // Slots that no child fills keep a default item, which is how pads missing from the list get
    // reset.
    std::vector<PadListItem> items ((size_t) numPads);

    // A card without a pad list gives a set of empty pads.
    const auto listFile = manager.getPadListFile().getLocalFile();
    std::unique_ptr<juce::XmlElement> document;

    if (readCardPadList (document))
    {
        if (document == nullptr)
            fail (TRANS ("Can't find file 'Kettora.ppl'."));

        auto* body = findChild (*document, "body");

        if (body == nullptr)
            fail (TRANS ("Invalid file format 'Kettora.ppl'."));

        for (auto* child : body->getChildIterator())
        {
            const auto number = readPadListItemNumber (*child);

            // Numbers outside the set are ignored, which keeps the index in range. If two children
            // share a number, the later one wins.
            if (number >= 1 && number <= numPads)
                items[(size_t) number - 1] = readPadListItem (*child);
        }
    }

    const auto colours = getPadColours();

    for (int index = 0; index < numPads; ++index)
    {
        const auto& item = items[(size_t) index];
        // With eight pads per bank, index 11 (list number 12) is bank 1, pad 3.
        const int bankIndex = index / PadAssign::numPadsPerBank, padIndex = index % PadAssign::numPadsPerBank;
        bool takeItem = true;
        juce::String filename;

        if (item.fileNameCheck.failed())
        {
            noteFailure (item.fileNameCheck.getErrorMessage());
            takeItem = false;
        }
        else if (item.fname.isNotEmpty())
        {
            const auto cardFile = listFile.getSiblingFile (item.fname);

            if (! isPlainFileName (item.fname))
            {
                noteFailure (getNotAPlainFileNameText (item.fname));
                takeItem = false;
            }
            else if (cardFile.existsAsFile() || isSpecialFile (cardFile))   // the latter refused, by name, below
            {
                std::shared_ptr<Pad> receiver;
                // The shared pointer keeps the pad alive while its sound is copied on this thread.
                // A missing pad leaves the filename empty and counts as a failed transfer.
                callOnMessageThread ([&] { receiver = padAssign.getPad (bankIndex, padIndex); });
                filename = receiver != nullptr ? receiveSound (item.fname, soundPadFolder, *receiver) : juce::String();

                if (filename.isEmpty())
                {
                    noteFailure (TRANS ("Failed to transfer audio file(s)"));
                    takeItem = false;
                }
            }
        }

        if (takeItem)
        {
            callOnMessageThread ([&]
            {
                if (auto pad = padAssign.getPad (bankIndex, padIndex))
                {
                    // The fallback colour depends on the position within the bank, so pads at the
                    // same position in different banks share it.
                    pad->color = item.color.isNotEmpty() ? item.color : colours[(size_t) padIndex].name;
                    pad->volume = getUsableLevel (item.volume);
                    pad->playmethod = item.playmethod;
                    pad->advanced = item.advanced;
                    pad->filename = filename;
                }
            });
        }

        reportProgress (0.3f + 0.5f * (float) (index + 1) / (float) numPads);
    }

    reportProgress (0.8f);
    sleep (500);
}

} // namespace Brevane
