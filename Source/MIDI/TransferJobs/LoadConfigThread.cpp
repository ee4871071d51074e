#include "LoadConfigThread.h"
#include "MIDI/PadListFile.h"

namespace Brevane
{

LoadConfigThread::LoadConfigThread (KettoraManager& m, const juce::File& savedFolder)
    : DeviceTransferJob (m, CardAccess::forWriting, TRANS ("Could not prepare kettora for loading.")),
      source (savedFolder)
{
}

void LoadConfigThread::beforeCardAccess()
{
    reportProgress (0.2f);
}

void LoadConfigThread::work()
{
    reportProgress (0.3f);

    const auto soundFolder = source.getChildFile ("SOUNDPAD");
    const auto padList = soundFolder.getChildFile ("kettora.ppl");

    // Asked first: the file system calls some of these (sockets) folders.
    refuseSpecialFile (padList);

    if (padList.existsAsFile())
    {
        // A saved list is the card's own, read with the same care.
        juce::String text;
        const auto read = readPadListText (padList, text);

        if (read.failed())
            fail (read.getErrorMessage());

        {
            auto document = parsePadList (text);
            auto* body = document != nullptr ? findChild (*document, "body") : nullptr;

            if (body == nullptr)
                fail (TRANS ("Invalid file format 'Kettora.ppl'."));

            int total = 0, done = 0;

            for (auto* child : body->getChildIterator())
                if (getItemText (*child, "fname").isNotEmpty())
                    ++total;

            for (auto* child : body->getChildIterator())
            {
                const auto name = getItemText (*child, "fname");

                if (name.isEmpty())
                    continue;

                // A saved pad list is the card's own: its names are checked
                // like any from the card, so nothing but the saved sounds
                // can be sent.
                if (! isPlainFileName (name))
                    noteFailure (getNotAPlainFileNameText (name));
                else if (! copyFileToDevice (getCardSoundPadFile (name), soundFolder.getChildFile (name)))
                    noteFailure (TRANS ("Failed to transfer audio file(s)"));

                reportProgress (0.3f + 0.5f * (float) ++done / (float) total);
            }
        }

        if (! copyFileToDevice (manager.getPadListFile(), padList))
            fail (TRANS ("Failed to transfer ppl file"));
    }

    if (! copyFileToDevice (manager.getDeviceRoot().getChildURL ("kettora.sys"), source.getChildFile ("kettora.sys")))
        fail (TRANS ("Failed to transfer kettora.sys"));

    reportProgress (0.8f);
    sleep (500);
}

void LoadConfigThread::afterRelease()
{
    if (result.wasOk())
    {
        // Only once the mixer holds the card again can it read what was written.
        sleep (500);
        manager.sendQuery (0x33);
        reportProgress (1.0f);
    }
    else
    {
        reportProgress (0.0f);
    }

    sleep (500);
}

} // namespace Brevane
