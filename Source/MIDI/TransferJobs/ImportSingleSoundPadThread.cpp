/*
 * Fetches one pad's entry and sound from the card into the project. work() reads the card's pad
 * list, turns the pad's position into a list number and hands the matching child to assignFrom(),
 * which receives the sound before it changes the pad. The pad's fields are read and written
 * through callOnMessageThread(). fail() leaves by exception, so the code after each check can rely
 * on it.
 */
#include "ImportSingleSoundPadThread.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include "MIDI/DeviceXmlDocument.h"
#include "MIDI/PadListFile.h"

namespace Brevane
{

ImportSingleSoundPadThread::ImportSingleSoundPadThread (KettoraManager& m, std::shared_ptr<Pad> p, const juce::File& folder)
    : DeviceTransferJob (m, CardAccess::forReading, TRANS ("Could not prepare kettora for loading.")),
      pad (std::move (p)), soundPadFolder (folder)
{
    showInformation = [] (const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, {}, text);
    };
}

void ImportSingleSoundPadThread::work()
{
    reportProgress (0.3f);

    std::unique_ptr<juce::XmlElement> document;

    if (! readCardPadList (document))
        fail (TRANS ("File is not assigned"));

    if (document == nullptr)
        fail (TRANS ("Can't find file 'Kettora.ppl'."));

    auto* body = findChild (*document, "body");

    if (body == nullptr)
        fail (TRANS ("Invalid file format 'Kettora.ppl'."));

    // Stays -1 for a pad without a place in a bank, and then no child matches. List numbers start
    // at 1: with eight pads per bank, bank 1 and index 2 give 1 * 8 + 2 + 1 = 11.
    int number = -1;

    callOnMessageThread ([&]
    {
        if (pad->getBankIndex() >= 0 && pad->getIndexInBank() >= 0)
            number = pad->getBankIndex() * PadAssign::numPadsPerBank + pad->getIndexInBank() + 1;
    });

    bool assigned = false;

    for (auto* child : body->getChildIterator())
    {
        if (number < 0 || readPadListItemNumber (*child) != number)
            continue;

        try
        {
            assigned = assignFrom (*child);
        }
        catch (const Failure&)
        {
            // A refusal from assignFrom() ends the job; other exceptions are noted and the search
            // goes on to the next child.
            throw;
        }
        catch (const std::exception&)
        {
            noteFailure (TRANS ("Error"));
            continue;
        }

        break;
    }

    if (! assigned && result.wasOk())
    {
        // Copied because the callback may run after this job is gone.
        auto show = showInformation;
        juce::MessageManager::callAsync ([show] { if (show != nullptr) show (TRANS ("File is not assigned")); });
    }

    reportProgress (0.8f);
    sleep (500);
}

bool ImportSingleSoundPadThread::assignFrom (const juce::XmlElement& child)
{
    const auto item = readPadListItem (child);

    if (item.fileNameCheck.failed())
        fail (item.fileNameCheck.getErrorMessage());

    // An item with only a special function passes, and its empty filename then replaces the pad's
    // old one.
    if (item.fname.isEmpty() && item.advanced.isEmpty())
        return false;

    // The sound comes first: a pad points at a file only once it is complete,
    // and keeps everything it had when it cannot get the new one.
    juce::String filename;

    if (item.fname.isNotEmpty())
    {
        if (! isPlainFileName (item.fname))
            fail (getNotAPlainFileNameText (item.fname));

        filename = receiveSound (item.fname, soundPadFolder, *pad);

        if (filename.isEmpty())
            fail (TRANS ("Failed to transfer audio file(s)"));
    }

    callOnMessageThread ([&]
    {
        pad->color = item.color;
        pad->volume = getUsableLevel (item.volume);
        pad->playmethod = item.playmethod;
        pad->advanced = item.advanced;
        pad->filename = filename;
    });

    return true;
}

} // namespace Brevane
