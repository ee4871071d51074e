#pragma once

#include <juce_core/juce_core.h>
#include <optional>

namespace Brevane
{

/** What the update information document says, with the running version
    beside it for comparison. Copied by value into each step of the check. */
struct UpdateInformation
{
    juce::String message;           // the news text, empty when there is none
    int runningVersion = 0;         // packed, see packVersion
    int latestVersion = 0;          // packed
    juce::String runningVersionText;
    juce::String latestVersionText; // "major.minor.revision" as the document gives them
    juce::String downloadUrl;       // the download page for the user's language, as given

    /** Reads the document's answer. Nothing when the answer is not a JSON
        object; missing keys give an empty text and version 0.0.0.
        The news text is the one for languageName ("English" when that has
        none); the download page the one for the two-letter languageCode ("en"
        when that has none; an empty code counts as "en"). */
    static std::optional<UpdateInformation> parse (const juce::var& answer,
                                                   const juce::String& languageName,
                                                   const juce::String& languageCode,
                                                   const juce::String& runningVersionText);
};

/** The version as one number for comparing: ((major << 8) | minor) << 8 | revision
    in 32 bits (1.1.0 is 65792). The parts are not masked: one of 256 or more
    reaches into the part before it, so 1.0.256 packs like 1.1.0. */
int packVersion (int major, int minor, int revision);

/** packVersion of a "major.minor.revision" text. */
int packVersion (const juce::String& versionText);

/** The hash that identifies a news text once its box was ticked: the MD5 of
    its code points as 32-bit little-endian values, in 32 lowercase hex digits. */
juce::String getMessageHash (const juce::String& message);

/** True when the news alert is due: there is a text, and it is not the one
    ticked away (whose hash is stored). */
bool shouldShowUpdateMessage (const UpdateInformation&, const juce::String& storedMessageHash);

/** True when the new-version alert is due: the document's version is newer
    than the running one and not the one ticked away. */
bool shouldShowNewVersionAlert (const UpdateInformation&, int storedVersion);

/** True for an address "Update Now" may hand to the browser: an https address
    with a host, and nothing in it that is not part of an address (spaces,
    control characters). The address comes from the network; anything else
    (file:, javascript:, plain http) is never opened. */
bool isOpenableDownloadUrl (const juce::String& address);

} // namespace Brevane
