/*
 * Sends the sounds first and the pad list last, so the new list reaches the card only when every
 * copy has succeeded. The copying is a static method that works through the job it is given, so it
 * can also serve another transfer that needs only some of the banks. It reports its own progress
 * from 0 to 1, and the caller scales that to its share of the whole run.
 */
#include "ExportSoundPadsThread.h"
#include "MIDI/PadListFile.h"

namespace Brevane
{

ExportSoundPadsThread::ExportSoundPadsThread (KettoraManager& m, PadAssign& p, const juce::File& folder)
    : DeviceTransferJob (m, CardAccess::forWriting, TRANS ("Could not prepare kettora for writing.")),
      padAssign (p), soundPadFolder (folder)
{
}

bool ExportSoundPadsThread::copyPadFilesToDevice (DeviceTransferJob& job, PadAssign& pads, const juce::File& folder,
                                                  const std::set<int>& bankIndices, const std::function<void (float)>& progress)
{
    // The names are taken on the message thread, which owns the model.
    juce::StringArray names;

    callOnMessageThread ([&]
    {
        // Pads without a sound are skipped, and a requested index beyond the existing banks
        // matches nothing.
        for (int b = 0; b < (int) pads.getBanks().size(); ++b)
            if (bankIndices.count (b) > 0)
                for (auto& pad : pads.getBanks()[(size_t) b]->getPads())
                    if (pad->getFilename().isNotEmpty())
                        names.add (pad->getFilename());
    });

    int copied = 0;

    for (auto& name : names)
    {
        if (! isPlainFileName (name)
             || ! job.copyFileToDevice (job.getCardSoundPadFile (name), folder.getChildFile (name)))
            return false;

        // With four names this gives 0.25, 0.5, 0.75 and 1. With none the loop never runs, so
        // nothing is divided by zero and the result is true.
        progress ((float) ++copied / (float) names.size());
    }

    return true;
}

void ExportSoundPadsThread::work()
{
    requireCardSoundPadFolder();
    reportProgress (0.2f);

    std::set<int> allBanks;

    for (int b = 0; b < PadAssign::numBanks; ++b)
        allBanks.insert (b);

    // Half of the files copied shows as 0.2 + 0.5 * 0.5 = 0.45.
    if (! copyPadFilesToDevice (*this, padAssign, soundPadFolder, allBanks,
                                [this] (float p) { reportProgress (0.2f + 0.5f * p); }))
        fail (TRANS ("Failed to transfer audio file(s)"));

    reportProgress (0.7f);

    // The card's pad list is replaced only by a complete one: a failed write
    // leaves the old list, which still names sounds that are on the card.
    std::unique_ptr<juce::XmlElement> document;
    // Capturing the local document by reference works because the call returns only after the
    // lambda has run.
    callOnMessageThread ([&] { document = createPadListDocument (padAssign, manager.getCurrentModel().portName,
                                                                 manager.getClock().getCurrentTime()); });

    if (document == nullptr || ! writeCardDocument (manager.getPadListFile(), *document))
        fail (TRANS ("Failed to transfer ppl file"));

    reportProgress (0.8f);
    sleep (500);
}

} // namespace Brevane
