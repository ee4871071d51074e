#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace Brevane
{

class KettoraManager;
class Pad;
class PadAssign;

/** The pad list "kettora.ppl": the file on the mixer's card (in "SOUNDPAD",
    beside the sounds) that tells the mixer which sound each of its 64 pads
    plays and how. Written in the mixer's XML dialect (see DeviceXmlDocument):

        ppl
          head: language, version, date, time, items, title, marker, product
          body: one item per pad: outnumber ("A001" to "A064"), fname, sname,
                _06color, _06volume, _06playmethod, _06advanced, comment */

/** What one item of a pad list says about its pad. */
struct PadListItem
{
    /** The sound's file name in the card's "SOUNDPAD" folder; empty for none.
        Only ever a plain file name: see fileNameCheck. */
    juce::String fname;
    juce::String playmethod { "method_latch" };
    juce::String advanced;
    juce::String color;

    /** In dB, within the level steps (-150 to +10). */
    float volume = 0.0f;

    /** Failed when the item named its sound with a path (a separator, "." or
        "..", or an absolute path): such a name could reach files outside the
        sound folders, so fname is left empty and this says why. */
    juce::Result fileNameCheck = juce::Result::ok();
};

/** Ok for an empty name or a plain file name; a failure with a translated text
    for a name with a separator, "." or "..": names read from the card must not
    lead out of the project's "Sound Pad" folder or the card's "SOUNDPAD". */
juce::Result checkPadListFileName (const juce::String& fname);

/** Appends the pad's item to body and fills it. With keepInBody false the item
    is taken out of body again and the caller owns it. */
juce::XmlElement* writePadListItem (juce::XmlElement& body, std::shared_ptr<Pad> pad, bool keepInBody);

/** Reads one item; never fails: missing elements give the defaults. A level
    that is no number, or beyond the level steps, is brought to the nearest end
    of the steps (-150 dB for one that is not a number). */
PadListItem readPadListItem (const juce::XmlElement& item);

/** The 1-based pad number of an item ("A010" is 10, that is bank index 1 and
    pad index 1); 0 when the item has none or it can't be read. Callers use
    only 1 to 64. */
int readPadListItemNumber (const juce::XmlElement& item);

/** The whole pad list of a pad set; product is the connected mixer's name (or
    empty), writtenAt the date and time in the head (local time). */
std::unique_ptr<juce::XmlElement> createPadListDocument (const PadAssign&, const juce::String& product,
                                                         juce::Time writtenAt);

/** Writes the pad list to a local file through a temporary file beside it, so a
    failure (card full or pulled) leaves the old list whole; the result says
    what went wrong. */
juce::Result writePadListFile (const PadAssign&, const juce::URL& destination,
                               const juce::String& product, juce::Time writtenAt);

/** Writes the pad list to the card exposed by the manager ("SOUNDPAD/kettora.ppl"),
    naming the connected model and the current time. Call it from the job that
    holds the card. */
juce::Result writePadListToDevice (const PadAssign&, const KettoraManager&);

/** The largest pad list read: a real one is some tens of kilobytes, and a
    card can hold a file of any size under that name. */
constexpr juce::int64 maxPadListBytes = 16 * 1024 * 1024;

/** Reads a pad list's text (UTF-8 or UTF-16 with a byte-order mark), never more
    than maxPadListBytes of it: a longer file, one that cannot be read, or a
    name that is no file (a pipe, a device; never opened) is a failure with a
    translated text naming it. */
juce::Result readPadListText (const juce::File&, juce::String& text);

/** Reads (through readPadListText) and parses a pad list; null when it can't
    be read, is too large or isn't XML. */
std::unique_ptr<juce::XmlElement> readPadListFile (const juce::File&);

} // namespace Brevane
