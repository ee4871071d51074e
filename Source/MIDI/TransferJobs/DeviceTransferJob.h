#pragma once

#include "MIDI/KettoraManager/KettoraManager.h"
#include "Project/ProgressableJob.h"
#include <map>

namespace Brevane
{

class Pad;

/** The frame every exchange of files with the mixer's SD card runs in.

    runJob pauses, reports 0.1, does the job's own preparation, borrows the card
    (for writing or for reading), does the job's work and always hands the card
    back before the completion callback gets the result. A failure carries its
    translated text; success reports 1.0 and lets the mixer settle for 500 ms
    before the completion. The jobs cannot be cancelled: the card must always
    go back to the mixer. */
class DeviceTransferJob  : public ProgressableJob
{
public:
    /** none: a job that may work without the mixer; it neither borrows nor
        hands back the card. */
    enum class CardAccess { forWriting, forReading, none };

    JobStatus runJob() final;
    float getCurrentTaskProgress() override     { return 0.0f; }
    bool canCancel() const override             { return false; }

    /** Copies a file of the computer to the card. The card's file is replaced
        only once the copy is complete and has the source's length; a failed copy
        leaves the old one. Throws std::runtime_error ("There is not enough SD
        capacity.") when a copy came out short while the mixer's last report gave
        less free space than the file needs. A source that is no file (a pipe, a
        device) is never opened: the work ends with a failure naming it. */
    bool copyFileToDevice (const juce::URL& destination, const juce::File& source);

    /** Copies a card file to the computer. The destination is replaced only when
        every byte of the source was written, and reaches the disk before it
        does; otherwise it is left as it was. A source that is no file (a pipe,
        a device) is never opened: the work ends with a failure naming it. */
    bool copyFileFromDevice (const juce::File& destination, const juce::URL& source);

    /** True for a bare file name: not empty, not "." or "..", no separator, no
        drive colon, no control character. File names that come from the card
        must be this before they are used on either side. */
    static bool isPlainFileName (const juce::String&);

    /** The file of that name on the card's "SOUNDPAD" folder, as a URL whose
        local file is exactly that name (the name is escaped for the URL). */
    juce::URL getCardSoundPadFile (const juce::String& plainName) const;

    /** A pad list's document, or null when the text is not one. */
    static std::unique_ptr<juce::XmlElement> parsePadList (const juce::String& text);

    /** The text of an item's child element of this name, the name compared
        ignoring case as the mixer writes it either way. */
    static juce::String getItemText (const juce::XmlElement& item, juce::StringRef childName);

    /** The first child element of this name, compared ignoring case. */
    static juce::XmlElement* findChild (const juce::XmlElement& parent, juce::StringRef name);

    /** A pad level from the card that the model can hold: finite and within the
        level steps. */
    static float getUsableLevel (float decibels);

protected:
    DeviceTransferJob (KettoraManager&, CardAccess, const juce::String& prepareFailureText);

    /** What comes before the card is borrowed. */
    virtual void beforeCardAccess() {}

    /** The job's own work, with the card exposed. */
    virtual void work() = 0;

    /** What follows the release of the card, before the completion callback. */
    virtual void afterRelease();

    /** Ends the work with this failure (a translated text). */
    [[noreturn]] void fail (const juce::String& message);

    /** Ends the work with a failure naming the file when its name is taken by
        something that is neither a file nor a folder (see isSpecialFile). */
    void refuseSpecialFile (const juce::File&);

    /** Records a failure (a translated text) and lets the work go on; a later
        failure replaces it. */
    void noteFailure (const juce::String& message);

    /** The file of a name read from the card in one of the program's folders;
        ends the work with a clear failure when the name is not a plain one. */
    juce::File getChildForCardName (const juce::File& folder, const juce::String& name);

    void reportProgress (float);
    void sleep (int milliseconds);

    /** Runs a change of the model on the message thread and waits for it. */
    static void callOnMessageThread (std::function<void()>);

    KettoraManager& manager;
    juce::Result result { juce::Result::ok() };

    /** What fail() throws; the frame keeps the result it set. */
    struct Failure  : public std::runtime_error
    {
        Failure() : std::runtime_error ("") {}
    };

    /** Writes a document over a card file in the mixer's dialect: the file holds
        exactly the new document, or stays as it was when the write failed. */
    bool writeCardDocument (const juce::URL& destination, const juce::XmlElement&);

    /** Reads the card's pad list ("SOUNDPAD/kettora.ppl"); false when the card
        has none. A list that is larger than 16 MB, cannot be read or leads out
        of the card ends the work with a failure that says so; one that is not
        XML gives a null document. */
    bool readCardPadList (std::unique_ptr<juce::XmlElement>& document);

    /** Brings a sound of the card's "SOUNDPAD" folder into the project's sound
        folder for a pad, and gives the name the pad is to use. That is the
        card's own name, unless the project holds a different sound of that
        name that another pad uses: that one is kept, and the card's sound gets
        the first free name beside it ("bell(2).wav"), as imported audio files
        do. A project file with the same content is used as it is. Empty when
        the copy failed. */
    juce::String receiveSound (const juce::String& cardName, const juce::File& soundFolder, const Pad& receiver);

    /** Ends the work with a failure naming the folder when the card has no
        "SOUNDPAD" folder: the mixer makes it, the program never does. */
    void requireCardSoundPadFolder();

public:
    /** False for a file that, its links followed, lies outside the folder of the
        card the manager exposes (a card is outside input: a link on it could
        lead anywhere). While no card is exposed, every file passes. */
    bool isOnCard (const juce::File&) const;

protected:

private:

    const CardAccess access;
    const juce::String prepareFailureText;
    std::map<juce::String, juce::String> soundsReceived;    // card name -> project name, this run
};

/** The failure text for a card-supplied name that is not a plain file name. */
juce::String getNotAPlainFileNameText (const juce::String& name);

/** The failure text for a file on the card that is a link to somewhere else. */
juce::String getLeadsOutOfTheCardText (const juce::File&);

} // namespace Brevane
