/*
 * Runs one transfer between the program and the mixer's card on a pool thread, and supplies the
 * file and pad list helpers such a transfer uses. runJob is the frame: it prepares the card if the
 * job asks for access, calls work(), gives the card back and then hands the shared result to the
 * completion callback. Helpers report trouble in two ways: a false or empty return leaves the
 * decision to the caller, while a thrown Failure or standard exception ends work() and is caught
 * in runJob. Files are written under a partial name beside the target, checked for size and then
 * put in the target's place. Paths on the card are compared after resolving links, so that a link
 * cannot pass for a file on the card.
 */
#include "DeviceTransferJob.h"
#include "MIDI/DeviceXmlDocument.h"
#include "MIDI/PadListFile.h"
#include "SoundPad/PadAssign.h"
#include "Platform/FileSync.h"
#include "Platform/SpecialFiles.h"

#include <cstdlib>

namespace Brevane
{

namespace
{
    /** Beside the file it will replace, under a name no pad list, project or
        export names. */
    juce::File getPartialFileFor (const juce::File& target)
    {
        // For "kettora.ppl" this gives ".kettora.ppl.voxlane-partial" in the same folder.
        return target.getSiblingFile ("." + target.getFileName() + ".voxlane-partial");
    }

    /** Every byte of the input into the output; -1 when a write failed. */
    juce::int64 copyWholeStream (juce::InputStream& in, juce::FileOutputStream& out)
    {
        juce::HeapBlock<char> buffer (16384);
        juce::int64 total = 0;

        for (;;)
        {
            const auto num = in.read (buffer, 16384);

            // A read error ends the loop just as the end of the input does, so the callers compare
            // the returned total with the length they expect.
            if (num <= 0)
                break;

            if (! out.write (buffer, (size_t) num))
                return -1;

            total += num;
        }

        // The stream buffers what it is given, so a failure to write the last piece shows up in
        // the status after this flush, not in the write calls above.
        out.flush();
        return out.getStatus().wasOk() ? total : -1;
    }

    std::unique_ptr<juce::InputStream> openInput (const juce::URL& url)
    {
        if (url.isLocalFile())
        {
            const auto file = url.getLocalFile();

            if (! file.existsAsFile())
                return {};

            auto in = std::make_unique<juce::FileInputStream> (file);
            return in->openedOk() ? std::move (in) : nullptr;
        }

        return url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    }

    /** The path with every link resolved; empty when it does not exist. */
    juce::String resolvedPath (const juce::File& file)
    {
        // Given a null buffer, realpath allocates the result itself, which is why it has to be
        // released with free below.
        char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

        if (resolved == nullptr)
            return {};

        auto path = juce::String::fromUTF8 (resolved);
        std::free (resolved);
        return path;
    }
}

juce::String getLeadsOutOfTheCardText (const juce::File& file)
{
    return TRANS ("NNN on the SD card leads to a place outside the card and was not used.").replace ("NNN", file.getFullPathName());
}

//==============================================================================
juce::String getNotAPlainFileNameText (const juce::String& name)
{
    return TRANS ("The SD card names a sound with a path instead of a file name, which was not used: NNN").replace ("NNN", name);
}

DeviceTransferJob::DeviceTransferJob (KettoraManager& m, CardAccess a, const juce::String& text)
    : ProgressableJob ({}), manager (m), access (a), prepareFailureText (text)
{
}

juce::ThreadPoolJob::JobStatus DeviceTransferJob::runJob()
{
    // Both are members that outlive a run, so a job that is run again must not start with an old
    // failure or with names copied last time.
    result = juce::Result::ok();
    soundsReceived.clear();

    try
    {
        sleep (500);
        reportProgress (0.1f);
        beforeCardAccess();

        if (access != CardAccess::none)
        {
            const bool prepared = access == CardAccess::forWriting ? manager.prepareForWriting()
                                                                    : manager.prepareForReading();
            if (! prepared)
            {
                const auto why = manager.getStorageProblem();
                // This throws, so work() is not reached when the card could not be prepared;
                // control goes on to the release step below.
                fail (why.isNotEmpty() ? prepareFailureText + "\n" + why : prepareFailureText);
            }
        }

        work();
    }
    catch (const Failure&)
    {
    }
    catch (const std::exception& e)
    {
        // The exception's text serves as the translation key, so a text thrown by a helper reaches
        // the user in their language if it has a translation.
        result = juce::Result::fail (juce::translate (e.what()));
    }

    // The card goes back to the mixer whatever happened above.
    try
    {
        // A card the computer could not let go of fails the job, whatever it did.
        if (access != CardAccess::none && ! manager.releaseStorage())
        {
            const auto why = manager.getStorageProblem();

            if (why.isNotEmpty())
                result = juce::Result::fail (result.failed() ? result.getErrorMessage() + "\n" + why : why);
        }

        afterRelease();
    }
    catch (...)
    {
    }

    // Called after the release step, on the job's own thread, with the final result. Success or
    // failure is told here, as the pool gets the same status in both cases.
    if (completionCallback != nullptr)
        completionCallback (result);

    return jobHasFinished;
}

// A failed job skips the full progress value and the half-second wait after it.
void DeviceTransferJob::afterRelease()
{
    if (result.wasOk())
    {
        reportProgress (1.0f);
        sleep (500);
    }
}

// Does not return: the message is stored first, because the Failure itself carries none and
// runJob's handler leaves result as it finds it.
void DeviceTransferJob::fail (const juce::String& message)
{
    result = juce::Result::fail (message);
    throw Failure();
}

// Unlike fail(), this lets the work go on. A later failure replaces the message, so the last one
// noted is the one reported.
void DeviceTransferJob::noteFailure (const juce::String& message)
{
    result = juce::Result::fail (message);
}

void DeviceTransferJob::refuseSpecialFile (const juce::File& file)
{
    if (isSpecialFile (file))
        fail (getSpecialFileText (file));
}

juce::File DeviceTransferJob::getChildForCardName (const juce::File& folder, const juce::String& name)
{
    // The check must come before getChildFile, which follows ".." upwards and takes an absolute
    // path as it stands, ignoring the folder.
    if (! isPlainFileName (name))
    {
        result = juce::Result::fail (getNotAPlainFileNameText (name));
        throw Failure();
    }

    return folder.getChildFile (name);
}

void DeviceTransferJob::reportProgress (float value)
{
    if (progressCallback != nullptr)
        progressCallback (value);
}

void DeviceTransferJob::sleep (int milliseconds)
{
    manager.getClock().sleep (milliseconds);
}

void DeviceTransferJob::callOnMessageThread (std::function<void()> function)
{
    // Posting the call and waiting for it here would block the very thread that has to run it.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        function();
        return;
    }

    // Shared, so that a call the message thread runs after this one gave up
    // (the program is quitting) touches nothing that is gone.
    auto done = std::make_shared<juce::WaitableEvent>();

    if (! juce::MessageManager::callAsync ([function = std::move (function), done]
                                           {
                                               function();
                                               done->signal();
                                           }))
        throw std::runtime_error ("Error");

    // Waiting in steps of 100 ms lets the job notice that the message manager is gone, when the
    // signal might never come.
    while (! done->wait (100))
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            throw std::runtime_error ("Error");
}

//==============================================================================
bool DeviceTransferJob::isPlainFileName (const juce::String& name)
{
    // Dots inside a name are fine: "kick..wav" passes, while "..", "a/kick.wav" and "C:kick.wav"
    // do not.
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\:"))
        return false;

    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;

    return true;
}

std::unique_ptr<juce::XmlElement> DeviceTransferJob::parsePadList (const juce::String& text)
{
    return DeviceXmlDocument::parse (text);
}

// Looks at direct children and returns the first match, ignoring case; null when there is none.
juce::XmlElement* DeviceTransferJob::findChild (const juce::XmlElement& parent, juce::StringRef name)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// A missing child and a child without text both give an empty string.
juce::String DeviceTransferJob::getItemText (const juce::XmlElement& item, juce::StringRef childName)
{
    if (auto* child = findChild (item, childName))
        return child->getAllSubText();

    return {};
}

float DeviceTransferJob::getUsableLevel (float decibels)
{
    // The finite test comes first because limiting alone would let NaN through and turn plus
    // infinity into +10. So 12 becomes 10 and -200 becomes -150, but NaN and both infinities
    // become -150.
    return std::isfinite (decibels) ? juce::jlimit (-150.0f, 10.0f, decibels) : -150.0f;
}

bool DeviceTransferJob::isOnCard (const juce::File& file) const
{
    const auto root = manager.getDeviceRoot();

    if (root.isEmpty())
        return true;

    const auto rootPath = resolvedPath (root.getLocalFile()), path = resolvedPath (file);
    // The added "/" keeps a neighbour such as "/media/card2" from counting as inside
    // "/media/card". A file that does not exist resolves to an empty path and fails here, so code
    // about to create a file asks about its parent folder instead.
    return rootPath.isNotEmpty() && (path == rootPath || path.startsWith (rootPath + "/"));
}

// False means the card has no list, which is not a failure; a list that exists but must not or
// cannot be read ends the job through fail(). True means the text was read, and document then
// holds what the parser made of it.
bool DeviceTransferJob::readCardPadList (std::unique_ptr<juce::XmlElement>& document)
{
    document.reset();
    const auto file = manager.getPadListFile().getLocalFile();

    // Asked first: the file system calls some of these (sockets) folders.
    refuseSpecialFile (file);

    // A folder of that name is no list, nor is a link to one.
    if (file.isDirectory() || (! file.exists() && ! file.isSymbolicLink()))
        return false;

    // With a known card root, a link whose target is missing also ends here, since it cannot be
    // resolved.
    if (! isOnCard (file))
        fail (getLeadsOutOfTheCardText (file));

    juce::String text;
    const auto read = readPadListText (file, text);

    if (read.failed())
        fail (read.getErrorMessage());

    document = DeviceXmlDocument::parse (text);
    return true;
}

// Returns the name the sound has in soundFolder, which may differ from cardName, or an empty
// string when the copy failed. The caller must have checked cardName with isPlainFileName.
juce::String DeviceTransferJob::receiveSound (const juce::String& cardName, const juce::File& soundFolder, const Pad& receiver)
{
    jassert (isPlainFileName (cardName));

    // Two pads that play one sound of the card share one copy of it.
    if (auto known = soundsReceived.find (cardName); known != soundsReceived.end())
        return known->second;

    const auto source = getCardSoundPadFile (cardName);
    const auto cardFile = source.getLocalFile();
    refuseSpecialFile (cardFile);

    auto usedByAnotherPad = [&receiver] (const juce::String& name)
    {
        bool used = false;

        // The pads are looked through on the message thread while this thread waits, so the
        // captured locals stay alive until the answer is in.
        callOnMessageThread ([&]
        {
            if (receiver.owner != nullptr)
                for (auto& bank : receiver.owner->getBanks())
                    for (auto& pad : bank->getPads())
                        used = used || (pad.get() != &receiver && pad->getFilename() == name);
        });

        return used;
    };

    auto sameSound = [&] (const juce::File& file)
    {
        // The card test stands before the comparison so that a link leading off the card is not
        // read.
        return file.existsAsFile() && isOnCard (cardFile) && file.hasIdenticalContentTo (cardFile);
    };

    // The card's name, or name(2), name(3)... until a name that is free or
    // holds this very sound.
    auto target = soundFolder.getChildFile (cardName);

    // A different sound under this name is replaced if no other pad uses it. If "kick.wav" is used
    // by another pad, the new sound becomes "kick(2).wav", or "kick(3).wav" when that is taken by
    // different content too.
    if (target.exists() && ! sameSound (target) && usedByAnotherPad (cardName))
    {
        const auto base = target.getFileNameWithoutExtension(), extension = target.getFileExtension();

        // Each try is built from the original base, so the numbers do not pile up as
        // "kick(2)(3).wav".
        for (int number = 2; target.exists() && ! sameSound (target); ++number)
            target = soundFolder.getChildFile (base + "(" + juce::String (number) + ")" + extension);
    }

    if (! sameSound (target) && ! copyFileFromDevice (target, source))
        return {};

    // Remembered only after success, so a second pad with the same sound tries again if the first
    // copy failed.
    soundsReceived[cardName] = target.getFileName();
    return target.getFileName();
}

void DeviceTransferJob::requireCardSoundPadFolder()
{
    if (! manager.getDeviceSoundPadFolder().getLocalFile().isDirectory())
        fail (TRANS ("The SD card has no folder NNN, so nothing was sent to it.").replace ("NNN", "\"SOUNDPAD\""));
}

bool DeviceTransferJob::writeCardDocument (const juce::URL& destination, const juce::XmlElement& document)
{
    if (! destination.isLocalFile() || ! isOnCard (destination.getLocalFile().getParentDirectory()))
        return false;

    // The whole text is made in memory first, which gives the exact size to check the written file
    // against.
    juce::MemoryOutputStream text;
    writeDeviceXml (document, text);

    const auto target = destination.getLocalFile();
    const juce::TemporaryFile partial (target, getPartialFileFor (target));
    // FileOutputStream appends to an existing file, so a leftover partial file would end up in
    // front of the new content.
    partial.getFile().deleteFile();

    {
        // The inner block closes the stream before the file's size is checked and the file is
        // moved into place.
        juce::FileOutputStream out (partial.getFile(), 16384);

        if (! out.openedOk() || ! out.write (text.getData(), text.getDataSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return partial.getFile().getSize() == (juce::int64) text.getDataSize()
            && replaceTargetAndSync (partial);
}

juce::URL DeviceTransferJob::getCardSoundPadFile (const juce::String& plainName) const
{
    jassert (isPlainFileName (plainName));
    // Without the escaping, a "%" in a sound's name would be taken for the start of an escape
    // sequence when the URL is turned back into a file.
    return manager.getDeviceSoundPadFolder().getChildURL (juce::URL::addEscapeChars (plainName, false));
}

// Returns false for a plain failure, but throws when the source is a special file or when a short
// copy is explained by a full card.
bool DeviceTransferJob::copyFileToDevice (const juce::URL& destination, const juce::File& source)
{
    refuseSpecialFile (source);
    juce::FileInputStream in (source);

    if (! source.existsAsFile() || ! in.openedOk())
        return false;

    const auto sourceSize = in.getTotalLength();

    // The mixer's last report: only used to explain a copy that came out short.
    const juce::uint64 capacity = manager.sdCapacity, used = manager.sdUsed;
    // The values are unsigned: with 100 reported as capacity and 120 as used, a bare subtraction
    // would wrap to a huge number instead of giving 0.
    const auto freeSpace = capacity > used ? capacity - used : 0;

    if (! destination.isLocalFile())
        return false;

    const auto target = destination.getLocalFile();

    if (target.isDirectory() || ! isOnCard (target.getParentDirectory()))
        return false;

    const juce::TemporaryFile partial (target, getPartialFileFor (target));
    partial.getFile().deleteFile();
    juce::int64 written = -1;

    {
        juce::FileOutputStream out (partial.getFile());

        if (! out.openedOk())
            return false;

        written = copyWholeStream (in, out);
    }

    // Both the bytes counted and the size on disk must match the source before the old target is
    // touched.
    if (written == sourceSize && partial.getFile().getSize() == sourceSize)
        return replaceTargetAndSync (partial);

    // A copy that came out short: a card the mixer last reported too full for
    // the file is the likely reason, and the user can act on that.
    if (freeSpace < (juce::uint64) sourceSize)
        throw std::runtime_error ("There is not enough SD capacity.");

    return false;
}

bool DeviceTransferJob::copyFileFromDevice (const juce::File& destination, const juce::URL& source)
{
    if (source.isLocalFile())
    {
        if (! isOnCard (source.getLocalFile()))
            return false;

        refuseSpecialFile (source.getLocalFile());
    }

    auto in = openInput (source);

    if (in == nullptr || destination.isDirectory())
        return false;

    // A stream that does not know its length reports -1; the check after the copy then relies on
    // the stream being exhausted.
    const auto expected = in->getTotalLength();
    const juce::TemporaryFile partial (destination, getPartialFileFor (destination));
    partial.getFile().deleteFile();
    juce::int64 written = -1;

    {
        juce::FileOutputStream out (partial.getFile(), 16384);

        if (! out.openedOk())
            return false;

        written = copyWholeStream (*in, out);
    }

    // With 1000 bytes expected, 900 written is a failure. With -1 expected, any count passes as
    // long as the input was read to its end and the file has that size.
    if (written < 0 || (expected >= 0 && written != expected) || ! in->isExhausted()
         || partial.getFile().getSize() != written)
        return false;

    return replaceTargetAndSync (partial);
}

} // namespace Brevane
