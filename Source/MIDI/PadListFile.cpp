/*
 * Turns the sound pads into the XML pad list on the mixer's card and reads such a list back.
 * Writing runs from the pads through a document built in memory to a temporary file, which takes
 * the target's place once its length has been checked. Reading first loads the text under a size
 * limit, then parses it, and the item readers turn single elements into pad values. The functions
 * share no state, and values from the card are checked or limited before a pad gets them.
 */
#include "PadListFile.h"
#include "DeviceXmlDocument.h"
#include "KettoraManager/KettoraManager.h"
#include "Engine/core/TemporaryFileManager.h"
#include "Platform/FileSync.h"
#include "Platform/SpecialFiles.h"
#include "SoundPad/PadAssign.h"
#include "SoundPad/PadVolumeSteps.h"

#include <cmath>

namespace Brevane
{

// An empty name passes, because an item without a sound has one. "Kick.wav" passes too, while
// "a/Kick.wav", "a\Kick.wav" and ".." fail: joined to a folder, such names could lead out of it.
// Both separators are refused on every system.
juce::Result checkPadListFileName (const juce::String& fname)
{
    if (fname.isEmpty())
        return juce::Result::ok();

    const bool plain = ! fname.containsAnyOf ("/\\") && fname != "." && fname != "..";

    if (plain)
        return juce::Result::ok();

    return juce::Result::fail (TRANS ("The SD card names a sound with a path instead of a file name, which was not used: NNN")
                                 .replace ("NNN", fname));
}

//==============================================================================
static juce::String formatVolume (float volume)
{
    // Nothing that is not a number may reach the mixer.
    if (std::isnan (volume))
        volume = 0.0f;
    else if (std::isinf (volume))
        volume = volume > 0.0f ? 10.0f : -150.0f;

    // One decimal, as "%.1f" gives it, whatever the system's locale.
    auto text = juce::String ((double) volume, 1);
    // A small negative level such as -0.04 rounds to a zero that keeps its sign.
    return text == "-0.0" ? juce::String ("0.0") : text;
}

// The body owns the new element. With keepInBody false it is detached without being deleted, and
// the caller must then take ownership of the returned pointer.
juce::XmlElement* writePadListItem (juce::XmlElement& body, std::shared_ptr<Pad> pad, bool keepInBody)
{
    auto* item = body.createNewChildElement ("item");

    const int bankIndex = pad != nullptr ? pad->getBankIndex() : -1;
    const int padIndex = pad != nullptr ? pad->getIndexInBank() : -1;

    // An empty text still makes a child, so an empty field is written as an
    // open and a close tag, as the mixer knows it.
    auto addText = [item] (const char* name, const juce::String& text)
    {
        item->createNewChildElement (name)->addTextElement (text);
    };

    // Both indices count from zero, the written numbers from one: bank index 2 and pad index 3
    // give 2 * 8 + 3 + 1 = 20, so "A020" here and "Bank3_4" in the comment field.
    addText ("outnumber", "A" + juce::String (bankIndex * 8 + padIndex + 1).paddedLeft ('0', 3));
    addText ("fname", pad != nullptr ? pad->getFilename() : juce::String());
    item->createNewChildElement ("sname");
    addText ("_06color", pad != nullptr ? pad->color.get() : juce::String());
    addText ("_06volume", formatVolume (pad != nullptr ? pad->volume.get() : 0.0f));
    addText ("_06playmethod", pad != nullptr ? pad->playmethod.get() : juce::String());
    addText ("_06advanced", pad != nullptr ? pad->advanced.get() : juce::String());
    addText ("comment", "Bank" + juce::String (bankIndex + 1) + "_" + juce::String (padIndex + 1));

    if (! keepInBody)
        body.removeChildElement (item, false);

    return item;
}

static float readVolume (const juce::String& text)
{
    // Blanks are skipped before the start is remembered, so that p differs from it only when
    // something else was read. Text without a number gives 0.0.
    auto start = text.getCharPointer();
    start.incrementToEndOfWhitespace();
    auto p = start;
    auto value = juce::CharacterFunctions::readDoubleValue (p);

    if (p == start)
        return 0.0f;

    // The card may say anything; the pads know only the level steps.
    if (std::isnan (value))
        return kPadVolumeStepsDb[0];

    // Only the two ends are enforced; a value between two steps stays as it is. NaN has to be
    // caught earlier, since it fails both comparisons and would pass through the limit.
    return (float) juce::jlimit ((double) kPadVolumeStepsDb[0], (double) kPadVolumeStepsDb[numPadVolumeSteps - 1], value);
}

// A missing child leaves its field at the default. A refused file name leaves fname unset but does
// not stop the other fields from being read, so the caller has to look at fileNameCheck as well.
PadListItem readPadListItem (const juce::XmlElement& item)
{
    PadListItem result;

    if (auto* e = item.getChildByName ("fname"))
    {
        auto fname = e->getAllSubText();
        result.fileNameCheck = checkPadListFileName (fname);

        if (result.fileNameCheck.wasOk())
            result.fname = fname;
    }

    if (auto* e = item.getChildByName ("_06color"))
        result.color = e->getAllSubText();

    if (auto* e = item.getChildByName ("_06playmethod"))
        result.playmethod = e->getAllSubText();

    if (auto* e = item.getChildByName ("_06advanced"))
        result.advanced = e->getAllSubText();

    if (auto* e = item.getChildByName ("_06volume"))
        result.volume = readVolume (e->getAllSubText());

    if (auto* e = item.getChildByName ("comment"))
        juce::Logger::outputDebugString ("Pad list item: " + e->getAllSubText());

    return result;
}

// Drops the first character, whatever it is, and reads the digits after it: "A020" gives 20 and
// "A12x" gives 12. Zero stands for no usable number. Results go up to 1000000, so the caller must
// check the range before using one as a pad position.
int readPadListItemNumber (const juce::XmlElement& item)
{
    auto* e = item.getChildByName ("outnumber");

    if (e == nullptr)
        return 0;

    auto digits = e->getAllSubText().substring (1);
    auto p = digits.getCharPointer();

    if (! p.isDigit())
        return 0;

    // A digit is added only while n is at most 1000000, so n never exceeds 10000009.
    juce::int64 n = 0;

    // Read as far as there are digits, with no overflow for a long run of them.
    for (; p.isDigit() && n <= 1000000; ++p)
        n = n * 10 + (*p - '0');

    return n <= 1000000 ? (int) n : 0;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> createPadListDocument (const PadAssign& pads, const juce::String& product,
                                                         juce::Time writtenAt)
{
    auto ppl = std::make_unique<juce::XmlElement> ("ppl");
    auto* head = ppl->createNewChildElement ("head");
    auto* body = ppl->createNewChildElement ("body");

    auto addText = [head] (const char* name, const juce::String& text)
    {
        head->createNewChildElement (name)->addTextElement (text);
    };

    addText ("language", "UTF-8");
    addText ("version", "1.0");
    addText ("date", writtenAt.formatted ("%Y-%m-%d"));
    addText ("time", writtenAt.formatted ("%H:%M:%S"));
    // A fixed text, not a count of the items added below: it has to change together with the
    // number of pads.
    addText ("items", "64");
    addText ("title", {});
    addText ("marker", "DULM");
    addText ("product", product);

    for (auto& bank : pads.getBanks())
        for (auto& pad : bank->getPads())
            writePadListItem (*body, pad, true);

    return ppl;
}

juce::Result writePadListFile (const PadAssign& pads, const juce::URL& destination,
                               const juce::String& product, juce::Time writtenAt)
{
    if (! destination.isLocalFile())
        return juce::Result::fail (TRANS ("Cannot write the file:") + " " + destination.toString (false));

    auto file = destination.getLocalFile();

    if (! file.getParentDirectory().isDirectory())
        return juce::Result::fail (TRANS ("The folder does not exist:") + " " + file.getParentDirectory().getFullPathName());

    auto document = createPadListDocument (pads, product, writtenAt);
    auto cannotWrite = [&file] (const juce::String& why)
    {
        return juce::Result::fail (TRANS ("Cannot write the file:") + " " + file.getFullPathName()
                                     + (why.isNotEmpty() ? " (" + why + ")" : juce::String()));
    };

    // The target is not touched before replaceTargetAndSync. On an earlier return the destructor
    // deletes the temporary file, and the old list stays.
    juce::TemporaryFile temp (file, tracktion_engine::TemporaryFileManager::getTemporaryFileBeside (file));

    {
        juce::FileOutputStream out (temp.getFile(), 1048576);

        if (! out.openedOk())
            return cannotWrite (out.getStatus().getErrorMessage());

        writeDeviceXml (*document, out, getDeviceXmlFormat());
        // Until the buffer is flushed, neither the stream's status nor the file's length tells
        // whether the last bytes arrived. The block then closes the stream, as some systems refuse
        // to move an open file.
        out.flush();

        if (out.getStatus().failed())
            return cannotWrite (out.getStatus().getErrorMessage());

        // A write the card takes only part of can leave the stream's status
        // as it was: only the length of the file shows it.
        if (temp.getFile().getSize() != out.getPosition())
            return cannotWrite ({});
    }

    if (! replaceTargetAndSync (temp))
        return cannotWrite ({});

    return juce::Result::ok();
}

// Call this between a successful prepareForWriting and releaseStorage. The product field is the
// port name, which is empty when no mixer is connected.
juce::Result writePadListToDevice (const PadAssign& pads, const KettoraManager& manager)
{
    return writePadListFile (pads, manager.getPadListFile(), manager.getCurrentModel().portName,
                             juce::Time::getCurrentTime());
}

// The text is cleared first and set only at the end, so a failure never leaves an old or partial
// list in it.
juce::Result readPadListText (const juce::File& file, juce::String& text)
{
    text.clear();

    if (isSpecialFile (file))
        return juce::Result::fail (getSpecialFileText (file));

    juce::FileInputStream in (file);

    // Some systems let a directory be opened for reading, so a successful open is not enough.
    if (file.isDirectory() || ! in.openedOk())
        return juce::Result::fail (TRANS ("The pad list NNN could not be read.").replace ("NNN", file.getFullPathName()));

    // Read up to one byte past the limit: the length a file reports is not
    // always what it holds.
    juce::MemoryBlock data;
    // The temporary stream ends with this statement and trims data to the bytes written. A file of
    // exactly maxPadListBytes is still accepted.
    const auto read = juce::MemoryOutputStream (data, false).writeFromInputStream (in, maxPadListBytes + 1);

    if (read > maxPadListBytes)
        return juce::Result::fail (TRANS ("The pad list NNN is larger than 16 MB and was not read.").replace ("NNN", file.getFullPathName()));

    // Without this check, a list cut short by a read error would be handed on as complete.
    if (in.getStatus().failed())
        return juce::Result::fail (TRANS ("The pad list NNN could not be read.").replace ("NNN", file.getFullPathName()));

    // The stream refers to data without copying it, so data must outlive it.
    juce::MemoryInputStream bytes (data.getData(), (size_t) read, false);
    text = bytes.readEntireStreamAsString();
    return juce::Result::ok();
}

// A failed read gives a null pointer and drops the reason; a caller that wants to show it calls
// readPadListText itself.
std::unique_ptr<juce::XmlElement> readPadListFile (const juce::File& file)
{
    juce::String text;

    if (readPadListText (file, text).failed())
        return {};

    return DeviceXmlDocument::parse (text);
}

} // namespace Brevane
