/*
 * Copies the pad's audio file to the card first and edits the card's pad list only after that, so
 * a failed copy leaves the list as it was. The pad is read, and its item written, on the message
 * thread while the job waits; the copying and the list's reading and writing stay on the job's own
 * thread. Each fail() throws, so no later step runs after a failed one.
 */
#include "ExportSingleSoundPadThread.h"
#include "MIDI/DeviceXmlDocument.h"
#include "MIDI/PadListFile.h"

namespace Brevane
{

ExportSingleSoundPadThread::ExportSingleSoundPadThread (KettoraManager& m, std::shared_ptr<Pad> p, const juce::File& folder)
    : DeviceTransferJob (m, CardAccess::forWriting, TRANS ("Could not prepare kettora for writing.")),
      pad (std::move (p)), soundPadFolder (folder)
{
}

void ExportSingleSoundPadThread::work()
{
    requireCardSoundPadFolder();
    reportProgress (0.3f);

    juce::String name;
    int number = -1;

    callOnMessageThread ([&]
    {
        name = pad->getFilename();

        // Numbers run from 1 across the banks: bank 2, index 3 gives 2 * numPadsPerBank + 4. A pad
        // with no place in a bank keeps -1, which ends the work below.
        if (pad->getBankIndex() >= 0 && pad->getIndexInBank() >= 0)
            number = pad->getBankIndex() * PadAssign::numPadsPerBank + pad->getIndexInBank() + 1;
    });

    if (number < 0 || ! isPlainFileName (name)
         || ! copyFileToDevice (getCardSoundPadFile (name), soundPadFolder.getChildFile (name)))
        fail (TRANS ("Failed to transfer audio file(s)"));

    reportProgress (0.6f);

    // Without a pad list on the card none is made: the mixer has its own.
    std::unique_ptr<juce::XmlElement> document;

    if (readCardPadList (document))
    {

        if (document == nullptr)
            fail (TRANS ("Can't find file 'Kettora.ppl'."));

        auto* body = findChild (*document, "body");

        if (body == nullptr)
            fail (TRANS ("Invalid file format 'Kettora.ppl'."));

        // Taken before the list changes: 12 items stay 12 after a replacement and become 13 after
        // an addition.
        int count = body->getNumChildElements();
        juce::XmlElement* existing = nullptr;

        for (auto* child : body->getChildIterator())
        {
            if (readPadListItemNumber (*child) == number)
            {
                existing = child;
                break;
            }
        }

        callOnMessageThread ([&]
        {
            if (existing != nullptr)
                body->replaceChildElement (existing, writePadListItem (*body, pad, false));
            else
                writePadListItem (*body, pad, true);
        });

        // The replacement has deleted the element this points to, so from here on the pointer may
        // only be compared with null.
        if (existing == nullptr)
            ++count;

        if (auto* head = findChild (*document, "head"))
        {
            const auto now = manager.getClock().getCurrentTime();

            auto setText = [head] (const char* tag, const juce::String& text)
            {
                auto* element = findChild (*head, tag);

                if (element == nullptr)
                    element = head->createNewChildElement (tag);

                // addTextElement appends, so without this "12" followed by "13" would read "1213".
                element->deleteAllChildElements();
                element->addTextElement (text);
            };

            setText ("date", now.formatted ("%Y-%m-%d"));
            setText ("time", now.formatted ("%H:%M:%S"));
            setText ("items", juce::String (count));
        }

        if (! writeCardDocument (manager.getPadListFile(), *document))
            fail (TRANS ("Failed to transfer ppl file"));
    }

    reportProgress (0.8f);
}

} // namespace Brevane
