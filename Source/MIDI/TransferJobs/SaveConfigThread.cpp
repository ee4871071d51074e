#include "SaveConfigThread.h"
#include "Platform/FileSync.h"

namespace Brevane
{

namespace
{
    constexpr const char* partialSuffix = ".voxlane-partial";
}

SaveConfigThread::SaveConfigThread (KettoraManager& m, const juce::File& folder)
    : DeviceTransferJob (m, CardAccess::forReading, TRANS ("Could not prepare kettora for loading.")),
      deviceFolder (folder)
{
}

juce::File SaveConfigThread::getSavedFolder() const
{
    return savedFolder;
}

void SaveConfigThread::beforeCardAccess()
{
    // The mixer writes its settings file when asked, and needs the time before
    // the card leaves it.
    manager.sendQuery (0x32);
    sleep (5000);
    reportProgress (0.2f);
}

void SaveConfigThread::work()
{
    reportProgress (0.3f);

    const auto folderName = manager.getClock().getCurrentTime().formatted ("%Y%m%d_%H%M%S");
    const auto destination = deviceFolder.getChildFile (folderName);

    // Left over by a save the program did not finish: never a saved configuration.
    for (auto& stale : deviceFolder.findChildFiles (juce::File::findDirectories, false, ".*" + juce::String (partialSuffix)))
        stale.deleteRecursively();

    // Removed on every way out unless it was put in place.
    const auto partial = deviceFolder.getChildFile ("." + folderName + partialSuffix);
    partial.deleteRecursively();

    struct Discard
    {
        ~Discard()  { folder.deleteRecursively(); }
        juce::File folder;
    } discard { partial };

    const auto soundFolder = partial.getChildFile ("SOUNDPAD");
    soundFolder.createDirectory();

    const auto padList = manager.getPadListFile();
    std::unique_ptr<juce::XmlElement> document;
    const bool hasPadList = readCardPadList (document);

    if (hasPadList)
    {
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

            if (! child->hasTagName ("item") || name.isEmpty())
                continue;

            if (! isPlainFileName (name))
                noteFailure (getNotAPlainFileNameText (name));
            else if (! copyFileFromDevice (soundFolder.getChildFile (name), getCardSoundPadFile (name)))
                noteFailure (TRANS ("Failed to transfer audio file(s)"));

            reportProgress (0.3f + 0.5f * (float) ++done / (float) total);
        }
    }

    reportProgress (0.8f);

    if (hasPadList && ! copyFileFromDevice (soundFolder.getChildFile ("kettora.ppl"), padList))
        noteFailure (TRANS ("Failed to transfer ppl file"));

    if (! copyFileFromDevice (partial.getChildFile ("kettora.sys"), manager.getDeviceRoot().getChildURL ("kettora.sys")))
        noteFailure (TRANS ("Failed to transfer kettora.sys"));

    // Every file in the folder reached the disk as it was copied; the folder
    // takes its name only then, and that name reaches the disk too.
    if (result.wasOk())
    {
        if (destination.exists() || ! partial.moveFileTo (destination))
            fail (TRANS ("The configuration could not be saved as NNN.").replace ("NNN", destination.getFullPathName()));

        syncFolderToDisk (deviceFolder);

        savedFolder = destination;
    }

    reportProgress (0.9f);
    sleep (500);
}

} // namespace Brevane
