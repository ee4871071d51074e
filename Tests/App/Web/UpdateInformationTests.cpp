// Reading the update information document and deciding which notices are due.

#include <gtest/gtest.h>
#include "App/Web/UpdateInformation.h"

using namespace Brevane;

namespace
{
    /** A document whose "Voxlane_version1" object holds the given members. */
    juce::String document (const juce::String& members)
    {
        // The members go in as they are, so the caller supplies the commas between them. An empty
        // string still gives a valid document.
        return "{\"Voxlane_version1\": {" + members + "}}";
    }

    // The first literal goes through fromUTF8 for its Japanese text; the rest is plain ASCII. The
    // comma that ends the first part joins the two. The version 1.2.3 packs to 1 * 65536 + 2 * 256
    // + 3 = 66051, the number the cases expect.
    const juce::String fullDocument = document (juce::String::fromUTF8 (
        R"("messages": {"English": "Maintenance on Sunday", "Japanese": "日曜日はメンテナンスです"},)")
        + R"("windows_software_version_major": 1, "windows_software_version_minor": 2, "windows_software_version_revision": 3,)"
        R"("windows_software_url_en": "https://example.com/en/", "windows_software_url_ja": "https://example.com/ja/")");
}

// Runs documents through parse for a given language and running version 1.1.0. A root that is an
// object gives a result even when it is empty; an array, a text or something that is not JSON
// gives none.
TEST (UpdateInformation, ParsesDocuments)
{
    struct Case
    {
        const char* name;
        juce::String json;
        // The name picks the message and the code picks the download address, so the two can fall
        // back to English independently.
        const char* languageName;
        const char* languageCode;
        // When false, the expectations after it are not looked at.
        bool parsed;
        const char* message;
        int latestVersion;
        const char* latestVersionText;
        const char* downloadUrl;
    };

    // A message or address that is missing or not a text falls back to the English one, and to an
    // empty string if that fails too. Version parts are read leniently: " 1beta" counts as 1, "x"
    // as 0, 1.9 as 1, and an object, array or null as 0. Numbers beyond the int range stop at its
    // ends, so 1e300 becomes 2147483647. The version text keeps the parts as read, and so 1.0.256
    // and 1.1.0 share the packed number 65792 but not the text.
    const Case cases[] = {
        { "English",                     fullDocument, "English", "en", true, "Maintenance on Sunday", 66051, "1.2.3", "https://example.com/en/" },
        { "Japanese",                    fullDocument, "Japanese", "ja", true, "日曜日はメンテナンスです", 66051, "1.2.3", "https://example.com/ja/" },
        { "language without a text",     fullDocument, "German", "de", true, "Maintenance on Sunday", 66051, "1.2.3", "https://example.com/en/" },
        { "no language code",            fullDocument, "English", "", true, "Maintenance on Sunday", 66051, "1.2.3", "https://example.com/en/" },
        { "empty text falls back",       document (R"("messages": {"English": "E", "Japanese": ""}, "windows_software_url_ja": "")"),
                                         "Japanese", "ja", true, "E", 0, "0.0.0", "" },
        { "no text in either",           document (R"("messages": {"French": "F"})"), "Japanese", "ja", true, "", 0, "0.0.0", "" },
        { "a number is not a text",      document (R"("messages": {"Japanese": 5, "English": "E"}, "windows_software_url_en": 7)"),
                                         "Japanese", "ja", true, "E", 0, "0.0.0", "" },
        { "root object only",            "{}", "English", "en", true, "", 0, "0.0.0", "" },
        { "numbers as texts",            document (R"("windows_software_version_major": "1", "windows_software_version_minor": " 1beta",)"
                                                   R"("windows_software_version_revision": "x")"),
                                         "English", "en", true, "", 65792, "1.1.0", "" },
        { "fractions truncated",         document (R"("windows_software_version_major": 1.9, "windows_software_version_minor": 0.5,)"
                                                   R"("windows_software_version_revision": 2.99)"),
                                         "English", "en", true, "", 65538, "1.0.2", "" },
        { "a revision past 255 unmasked", document (R"("windows_software_version_major": 1, "windows_software_version_minor": 0,)"
                                                   R"("windows_software_version_revision": 256)"),
                                         "English", "en", true, "", 65792, "1.0.256", "" },
        { "objects count as 0",          document (R"("windows_software_version_major": {}, "windows_software_version_minor": [1],)"
                                                   R"("windows_software_version_revision": null)"),
                                         "English", "en", true, "", 0, "0.0.0", "" },
        { "huge numbers stay in range",  document (R"("windows_software_version_major": 1e300, "windows_software_version_minor": "99999999999999999999",)"
                                                   R"("windows_software_version_revision": -1e300)"),
                                         "English", "en", true, "", -256, "2147483647.2147483647.-2147483648", "" },
        { "an array",                    "[1, 2]", "English", "en", false, "", 0, "", "" },
        { "a text",                      "\"news\"", "English", "en", false, "", 0, "", "" },
        { "not JSON",                    "<html>", "English", "en", false, "", 0, "", "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // JSON::parse gives a void value for text that is not JSON, so parse must cope with that
        // as well as with the wrong kind of root.
        auto info = UpdateInformation::parse (juce::JSON::parse (c.json), c.languageName, c.languageCode, "1.1.0");

        // An ASSERT, because the checks below dereference the optional.
        ASSERT_EQ (info.has_value(), c.parsed);

        if (! c.parsed)
            continue;

        // Converted from UTF-8 explicitly, as the expected message can be Japanese.
        EXPECT_EQ (info->message, juce::String::fromUTF8 (c.message));
        EXPECT_EQ (info->latestVersion, c.latestVersion);
        EXPECT_EQ (info->latestVersionText, c.latestVersionText);
        EXPECT_EQ (info->downloadUrl, c.downloadUrl);
        // 1.1.0 is 1 * 65536 + 1 * 256 + 0. It comes from the argument and not from the document,
        // so it is the same in the cases that parse.
        EXPECT_EQ (info->runningVersion, 65792);
        EXPECT_EQ (info->runningVersionText, "1.1.0");
    }
}

// The major part is shifted by 16 bits, the minor by 8, and the three are combined with OR. That
// matters once a part passes 255: 1.256.0 is 65536 | 65536 = 65536, where adding would give
// 131072.
TEST (UpdateInformation, PacksVersions)
{
    struct Case { int major, minor, revision, packed; };

    // With -1 as the revision its bits are all set, so the OR gives -1 whatever the other parts
    // are. A major part of 65536 shifts out completely and leaves the minor's 256.
    const Case cases[] = {
        { 1, 1, 0, 65792 },
        { 1, 1, 1, 65793 },
        { 0, 0, 0, 0 },
        { 2, 0, 0, 131072 },
        { 255, 255, 255, 16777215 },
        // Parts are not masked: a large one reaches into the part before it.
        { 1, 0, 256, 65792 },        // as 1.1.0
        { 1, 256, 0, 65536 },        // as 1.0.0
        { 0, 0, 511, 511 },
        { 0, 1, -1, -1 },
        { 256, 0, 0, 16777216 },
        { 65536, 1, 0, 256 },        // the major part leaves the 32 bits
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.major) + "." + juce::String (c.minor) + "." + juce::String (c.revision));
        EXPECT_EQ (packVersion (c.major, c.minor, c.revision), c.packed);
    }

    // The overload for a text agrees with the one for three numbers.
    EXPECT_EQ (packVersion ("1.1.0"), 65792);
}

// The hash is stored when a news text is ticked away and compared on later checks, so a change in
// how the text is encoded would bring dismissed news back.
TEST (UpdateInformation, MessageHashIsTheMd5OfUtf32LittleEndian)
{
    // Expected values from an independent MD5 of the texts' UTF-32LE bytes.
    struct Case { const char* text; const char* hash; };

    // UTF-32 has four bytes per character, so "Hello" is hashed as 20 bytes. The microphone
    // character is one unit of four bytes and not two surrogates, which is what the last case
    // tells apart.
    const Case cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "Hello", "4fbf9b71397ccdfce15a09b4aca7055e" },
        { "日曜日はメンテナンスです", "9015ae2df0616d1acf0f7d5cbf5cebef" },
        { "News \xf0\x9f\x8e\x99", "f0cf6a2d6b0b68aca92afd28611292c4" },   // one character beyond 16 bits
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (getMessageHash (juce::String::fromUTF8 (c.text)), c.hash);
    }
}

TEST (UpdateInformation, DecidesWhichNoticesAreDue)
{
    // One object serves both tables. The loops change just the field under test, and the running
    // version stays at 1.1.0.
    UpdateInformation info;
    info.runningVersion = 65792;

    struct NewsCase { const char* name; const char* message; const char* storedHash; bool shown; };

    // The long hash is that of "Maintenance on Sunday". A message is due when it has a text and
    // its hash differs from the stored one. The last case shows that the text is needed: the
    // hashes differ, but there is nothing to show.
    const NewsCase news[] = {
        { "new text",                         "Maintenance on Sunday", "", true },
        { "the text ticked away",             "Maintenance on Sunday", "74fdccf133e0d01216dcfd5927c32ed9", false },
        { "one character changed",            "Maintenance on Sundaz", "74fdccf133e0d01216dcfd5927c32ed9", true },
        { "no text, nothing stored",          "", "", false },
        { "no text, another text stored",     "", "74fdccf133e0d01216dcfd5927c32ed9", false },
    };

    for (auto& c : news)
    {
        SCOPED_TRACE (c.name);
        info.message = c.message;
        EXPECT_EQ (shouldShowUpdateMessage (info, c.storedHash), c.shown);
    }

    struct VersionCase { const char* name; int latest, stored; bool shown; };

    // 65791 is 1.0.255, 65793 is 1.1.1 and 65794 is 1.1.2; a stored 0 means that no version was
    // ticked. Being newer than the running version is required, and a version equal to the stored
    // one stays away. A stored older version does not hold back a later one.
    const VersionCase versions[] = {
        { "same as running",              65792, 0, false },
        { "older than running",           65791, 0, false },
        { "newer",                        65793, 0, true },
        { "newer, ticked away",           65793, 65793, false },
        { "newer than the one ticked",    65794, 65793, true },
        { "newer, an older one ticked",   65793, 65792, true },
    };

    for (auto& c : versions)
    {
        SCOPED_TRACE (c.name);
        info.latestVersion = c.latest;
        EXPECT_EQ (shouldShowNewVersionAlert (info, c.stored), c.shown);
    }
}

TEST (UpdateInformation, OnlyHttpsAddressesAreOpened)
{
    struct Case { const char* address; bool openable; };

    const Case cases[] = {
        { "https://example.com/download/", true },
        { "HTTPS://example.com", true },
        { "https://example.com:8443/dl?lang=ja&os=win#top", true },
        { "https://example.com/$(id)", true },   // harmless: the browser gets it as one argument
        { "http://example.com/download/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "example.com", false },
        { "", false },
        { "https://", false },
        { "https:///path", false },
        { "https://:443/", false },
        { " https://example.com", false },
        { "https://exa mple.com", false },
        { "https://example.com/a\nb", false },
        { "https://example.com/\"onload", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (isOpenableDownloadUrl (c.address), c.openable);
    }
}
