/*
 * Puts the default sounds into the project and then onto the card. beforeCardAccess() reads the
 * shipped pad list, copies its sounds into the project folder, updates the first bank's pads and
 * keeps the list items in defaultItems. work() needs both results: it sends the first bank's files
 * to the card, then merges defaultItems into the card's pad list and writes that back last, so the
 * list is written only after the sounds it names were sent.
 */
#include "RestoreSoundPadsThread.h"
#include "App/AssetManager.h"
#include "ExportSoundPadsThread.h"
#include "MIDI/DeviceXmlDocument.h"
#include "MIDI/PadListFile.h"
#include "Platform/FileSync.h"

namespace Brevane
{

namespace
{
    const juce::String defaultSoundsFolder ("Sounds/DefaultSounds/");
}

RestoreSoundPadsThread::RestoreSoundPadsThread (KettoraManager& m, PadAssign& p, const juce::File& folder, AssetOpener opener)
    : DeviceTransferJob (m, CardAccess::forWriting, TRANS ("Could not prepare kettora for writing.")),
      padAssign (p), soundPadFolder (folder), openAsset (std::move (opener))
{
    if (openAsset == nullptr)
        openAsset = [] (const juce::String& path) { return createAssetInputStream (path); };
}

void RestoreSoundPadsThread::beforeCardAccess()
{
    // Nothing has been changed yet when a missing or unreadable default list ends the job here.
    auto list = openAsset (defaultSoundsFolder + "kettora.ppl");
    auto document = list != nullptr ? DeviceXmlDocument::parse (list->readEntireStreamAsString()) : nullptr;
    auto* body = document != nullptr ? findChild (*document, "body") : nullptr;

    if (body == nullptr)
        fail (TRANS ("The Default Sounds assets are broken"));

    for (auto* child : body->getChildIterator())
    {
        const auto number = readPadListItemNumber (*child);

        if (number < 1 || number > PadAssign::numPadsPerBank)
            continue;

        // A deep copy, since the parsed document is gone when this method returns and work() still
        // needs the items.
        defaultItems.add (new juce::XmlElement (*child));
        const auto item = readPadListItem (*child);

        // The sound is in place before a pad names it.
        juce::String filename;
        // Without a usable sound name the pad takes the other settings but keeps its present
        // filename.
        const bool newSound = item.fname.isNotEmpty() && item.fileNameCheck.wasOk();

        if (newSound)
            filename = copyAssetIntoProject (item.fname);

        callOnMessageThread ([&]
        {
            if (auto pad = padAssign.getPad (0, number - 1))
            {
                pad->color = item.color;
                pad->volume = item.volume;
                pad->playmethod = item.playmethod;
                pad->advanced = item.advanced;

                if (newSound)
                    pad->filename = filename;
            }
        });
    }

    reportProgress (0.2f);
}

// Returns the name once the complete file is in place, or an empty string on failure. The data
// goes to a partial file beside the target first, so an interrupted copy does not leave a
// half-written target.
juce::String RestoreSoundPadsThread::copyAssetIntoProject (const juce::String& name)
{
    auto in = openAsset (defaultSoundsFolder + name);

    if (in == nullptr)
        return {};

    const auto target = soundPadFolder.getChildFile (name);
    soundPadFolder.createDirectory();

    // The file may be held open for a moment (a preview playing it).
    const juce::TemporaryFile partial (target, target.getSiblingFile ("." + name + ".voxlane-partial"));
    // A JUCE file stream appends to an existing file, so leftovers would end up in front of the
    // new data.
    partial.getFile().deleteFile();
    std::unique_ptr<juce::FileOutputStream> out;

    // Eleven attempts with ten pauses of 500 ms between them, so it gives up after about five
    // seconds.
    for (int attempt = 0; attempt < 11; ++attempt)
    {
        if (attempt > 0)
            sleep (500);

        out = std::make_unique<juce::FileOutputStream> (partial.getFile(), 32768);

        if (out->openedOk())
            break;
    }

    if (! out->openedOk())
        return {};

    // A stream that cannot tell its length reports -1, which no written count equals, so such a
    // copy is refused.
    const auto expected = in->getTotalLength();
    const auto written = out->writeFromInputStream (*in, -1);
    out->flush();
    const bool complete = written == expected && out->getStatus().wasOk();
    // Closes the file before its size is checked and before it is moved over the target.
    out.reset();

    if (! complete || partial.getFile().getSize() != expected || ! replaceTargetAndSync (partial))
        return {};

    return name;
}

void RestoreSoundPadsThread::work()
{
    requireCardSoundPadFolder();
    reportProgress (0.3f);

    // Only bank 0 is sent. Its own progress from 0 to 1 is mapped to 0.3 to 0.7, so half done
    // shows as 0.5.
    if (! ExportSoundPadsThread::copyPadFilesToDevice (*this, padAssign, soundPadFolder, { 0 },
                                                       [this] (float p) { reportProgress (0.3f + 0.4f * p); }))
        fail (TRANS ("Failed to transfer audio file(s)"));

    reportProgress (0.7f);

    std::unique_ptr<juce::XmlElement> document;
    // The return value is not needed: whenever no document comes back, a new list is started
    // below.
    readCardPadList (document);

    if (document == nullptr)
        document = std::make_unique<juce::XmlElement> ("ppl");

    auto* head = findChild (*document, "head");

    if (head == nullptr)
    {
        const auto now = manager.getClock().getCurrentTime();
        head = new juce::XmlElement ("head");
        // The document owns the new head from here on, and index 0 puts it in front of an existing
        // body.
        document->insertChildElement (head, 0);

        auto add = [head] (const char* tag, const juce::String& text)
        {
            auto* e = head->createNewChildElement (tag);

            if (text.isNotEmpty())
                e->addTextElement (text);
        };

        add ("language", "UTF-8");
        add ("version", "1.0");
        add ("date", now.formatted ("%Y-%m-%d"));
        add ("time", now.formatted ("%H:%M:%S"));
        add ("title", {});
        add ("marker", "DULM");
        add ("product", manager.getCurrentModel().portName);
        add ("comment", {});
    }

    auto* body = findChild (*document, "body");

    if (body == nullptr)
        body = document->createNewChildElement ("body");

    // Runs backwards because removing a child shifts the indices of those after it. Items of the
    // other banks stay.
    for (int i = body->getNumChildElements(); --i >= 0;)
    {
        auto* child = body->getChildElement (i);
        const auto number = readPadListItemNumber (*child);

        if (child->getTagName().equalsIgnoreCase ("item") && number >= 1 && number <= PadAssign::numPadsPerBank)
            body->removeChildElement (child, true);
    }

    // Inserting at 0, 1, 2 and so on keeps the defaults in order ahead of the remaining items. The
    // body takes ownership, so it gets copies and defaultItems keeps its own.
    for (int i = 0; i < defaultItems.size(); ++i)
        body->insertChildElement (new juce::XmlElement (*defaultItems[i]), i);

    int count = 0;

    for (auto* child : body->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("item"))
            ++count;

    auto* items = findChild (*head, "items");

    if (items == nullptr)
        items = head->createNewChildElement ("items");

    // The old count is cleared first, as adding text would otherwise append to it. With 16 items
    // on the card, eight replaced by eight defaults, the count is 16 again.
    items->deleteAllChildElements();
    items->addTextElement (juce::String (count));

    if (! writeCardDocument (manager.getPadListFile(), *document))
        fail (TRANS ("Failed to transfer ppl file"));

    sleep (500);
    reportProgress (0.8f);
    reportProgress (1.0f);
    sleep (500);
}

} // namespace Brevane
