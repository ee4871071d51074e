#include "UpdateInformation.h"

#include <juce_cryptography/juce_cryptography.h>
#include <limits>

namespace Brevane
{

namespace
{
    // The document describes the Windows build; its keys carry that prefix.
    const juce::String platformPrefix ("windows");

    int saturate (double value)
    {
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                   (double) std::numeric_limits<int>::max(), value);
    }

    /** The integer written at the start of a text (after spaces, with an
        optional sign), kept within int's range however many digits follow. */
    int leadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer();

        while (p.isWhitespace())
            ++p;

        bool negative = false;

        if (*p == '-' || *p == '+')
            negative = (p.getAndAdvance() == '-');

        double value = 0.0;

        for (; p.isDigit(); ++p)
            value = juce::jmin (value * 10.0 + (double) (*p - '0'), 1.0e12);

        return saturate (negative ? -value : value);
    }

    /** A number is truncated, a text gives the integer at its start, anything else 0. */
    int toVersionPart (const juce::var& value)
    {
        if (value.isInt() || value.isInt64() || value.isDouble())
            return saturate ((double) value);

        if (value.isBool())
            return (bool) value ? 1 : 0;

        if (value.isString())
            return leadingInteger (value.toString());

        return 0;
    }

    /** Only texts count; a number or object under a text's key is as good as none. */
    juce::String textUnder (const juce::var& object, const juce::String& key)
    {
        auto value = object.getProperty (juce::Identifier (key), {});
        return value.isString() ? value.toString() : juce::String();
    }
}

std::optional<UpdateInformation> UpdateInformation::parse (const juce::var& answer,
                                                           const juce::String& languageName,
                                                           const juce::String& languageCode,
                                                           const juce::String& runningVersionText)
{
    // A JSON object only; the value type counts arrays as objects too.
    if (answer.getDynamicObject() == nullptr)
        return std::nullopt;

    auto root = answer.getProperty ("Voxlane_version1", {});

    UpdateInformation info;

    auto messages = root.getProperty ("messages", {});

    if (languageName.isNotEmpty())
        info.message = textUnder (messages, languageName);

    if (info.message.isEmpty())
        info.message = textUnder (messages, "English");

    auto part = [&root] (const char* name)
    {
        return toVersionPart (root.getProperty (juce::Identifier (platformPrefix + "_software_version_" + name), "0"));
    };

    auto major = part ("major"), minor = part ("minor"), revision = part ("revision");
    info.latestVersion = packVersion (major, minor, revision);
    info.latestVersionText = juce::String (major) + "." + juce::String (minor) + "." + juce::String (revision);

    auto code = languageCode.isNotEmpty() ? languageCode : juce::String ("en");
    info.downloadUrl = textUnder (root, platformPrefix + "_software_url_" + code);

    if (info.downloadUrl.isEmpty())
        info.downloadUrl = textUnder (root, platformPrefix + "_software_url_en");

    info.runningVersionText = runningVersionText;
    info.runningVersion = packVersion (runningVersionText);
    return info;
}

int packVersion (int major, int minor, int revision)
{
    // Worked in 32 unsigned bits, so that parts past their eight bits wrap as
    // the stored numbers always have rather than overflowing.
    auto packed = ((((juce::uint32) major << 8) | (juce::uint32) minor) << 8) | (juce::uint32) revision;
    return (int) packed;
}

int packVersion (const juce::String& versionText)
{
    auto parts = juce::StringArray::fromTokens (versionText, ".", {});
    return packVersion (parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue());
}

juce::String getMessageHash (const juce::String& message)
{
    return juce::MD5::fromUTF32 (message).toHexString();
}

bool shouldShowUpdateMessage (const UpdateInformation& info, const juce::String& storedMessageHash)
{
    // A document without news has nothing to say; an empty alert at every start would be noise.
    return info.message.isNotEmpty() && getMessageHash (info.message) != storedMessageHash;
}

bool shouldShowNewVersionAlert (const UpdateInformation& info, int storedVersion)
{
    return info.latestVersion > info.runningVersion && info.latestVersion != storedVersion;
}

bool isOpenableDownloadUrl (const juce::String& address)
{
    const juce::String scheme ("https://");

    if (! address.startsWithIgnoreCase (scheme))
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;

        // Characters an address never holds unencoded (RFC 3986).
        if (c <= 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || juce::String ("\"<>\\`").containsChar (c))
            return false;
    }

    auto host = address.substring (scheme.length())
                       .upToFirstOccurrenceOf ("/", false, false)
                       .upToFirstOccurrenceOf ("?", false, false)
                       .upToFirstOccurrenceOf ("#", false, false)
                       .fromLastOccurrenceOf ("@", false, false);

    return host.isNotEmpty() && ! host.startsWithChar (':');
}

} // namespace Brevane
