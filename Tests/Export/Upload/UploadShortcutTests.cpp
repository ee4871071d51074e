/*
 * Checks how upload addresses travel between a settings string and the popup that shows and opens
 * them. The list functions turn a string array into one line of XML and back; the popup fills its
 * rows from that setting and writes them back when a row is accessed. The setting lives in a
 * shared singleton, so tests that touch it create a TestEngine first. Opening goes through a
 * replaceable launcher, which lets a test record addresses instead of starting a browser.
 */
#include <gtest/gtest.h>
#include "Export/Upload/UploadShortcutList.h"
#include "Export/Upload/UploadShortcutPopup.h"
#include "App/Settings/SettingKeys.h"
#include "Engine/core/ApplicationSettings.h"
#include "Support/TestEngine.h"

using namespace Brevane;

namespace
{
    juce::String storedText()
    {
        return tracktion_engine::ApplicationSettings::getInstance()->getValue (SettingKeys::uploadShortcutUrls);
    }

    void store (const juce::String& text)
    {
        tracktion_engine::ApplicationSettings::getInstance()->setValue (SettingKeys::uploadShortcutUrls, text);
    }

    /** A browser that opens nothing and remembers what it was given. */
    struct FakeBrowser
    {
        juce::StringArray opened;
        bool starts = true;

        // The returned function holds a pointer to this object, so the browser must stay in place
        // for as long as the popup may call it.
        BrowserLauncher launcher()
        {
            return [this] (const juce::String& address) { opened.add (address); return starts; };
        }
    };
}

TEST (UploadShortcutList, StoresOneLineOfXmlAndReadsTheSameEntriesBack)
{
    struct Case { juce::StringArray urls; const char* text; };
    // Position carries meaning, so an empty address is written as an entry of its own rather than
    // skipped. Outer spaces survive, and a line break becomes a numeric reference so that the
    // stored text stays on one line.
    const Case cases[] =
    {
        { {}, "<URLS/>" },
        { { "https://a.example/up", "", "http://c.example" },
          "<URLS><Url url=\"https://a.example/up\"/><Url url=\"\"/><Url url=\"http://c.example\"/></URLS>" },
        { { "https://x.example/?a=1&b=\"2\"<3" },
          "<URLS><Url url=\"https://x.example/?a=1&amp;b=&quot;2&quot;&lt;3\"/></URLS>" },
        { { "  padded  ", "two\nlines" },
          "<URLS><Url url=\"  padded  \"/><Url url=\"two&#10;lines\"/></URLS>" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (uploadShortcutUrlsToText (c.urls), juce::String (c.text));
        EXPECT_EQ (uploadShortcutUrlsFromText (c.text), c.urls);
    }
}

TEST (UploadShortcutList, ReadsAnyChildTagAndRefusesWhatIsNotXml)
{
    struct Case { const char* text; juce::StringArray expected; };
    // Neither the root's name nor a child's tag is checked. What counts is the url attribute, and
    // a child without one yields an empty entry, which makes three entries in the first case. An
    // unclosed root yields nothing, while content after a closed root is ignored.
    const Case cases[] =
    {
        { "<URLS><Link url=\"https://a\"/><Url/><X url=\"b\">text</X></URLS>", { "https://a", "", "b" } },
        { "<Other><Url url=\"https://a\"/></Other>", { "https://a" } },
        { "", {} },
        { "https://just.text", {} },
        { "<URLS><Url url=\"https://a\"/>", {} },
        { "<URLS><Url url=\"https://a\"/></URLS><Trailing/>", { "https://a" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (uploadShortcutUrlsFromText (c.text), c.expected);
    }

    // Nested deeper than any settings value may be: refused, not parsed.
    juce::String deep;
    for (int i = 0; i < 5000; ++i)  deep << "<a>";
    for (int i = 0; i < 5000; ++i)  deep << "</a>";
    EXPECT_TRUE (uploadShortcutUrlsFromText ("<URLS><Url url=\"x\">" + deep + "</Url></URLS>").isEmpty());
}

TEST (UploadShortcutList, SavingWritesTheSettingsFileAtOnce)
{
    voxlane_test::TestEngine engine;
    auto file = engine.getSettingsFolder().getChildFile ("Settings.xml");

    EXPECT_TRUE (loadUploadShortcutUrls().isEmpty());

    EXPECT_TRUE (saveUploadShortcutUrls ({ "https://a.example", "", "ftp://b.example" }).wasOk());
    EXPECT_TRUE (file.loadFileAsString().contains ("upload_shortcut_urls"));
    EXPECT_EQ (loadUploadShortcutUrls(), juce::StringArray ({ "https://a.example", "", "ftp://b.example" }));

    store ("not xml at all");
    EXPECT_TRUE (loadUploadShortcutUrls().isEmpty());
}

TEST (UploadShortcutList, OnlyWebAddressesMayGoToTheBrowser)
{
    struct Case { const char* text; bool openable; };
    // The scheme is compared after trimming and without regard to case, and the colon is part of
    // it: "HtTp:example" passes though it has no slashes, " https" does not.
    const Case cases[] =
    {
        { "https://example.com/upload", true },
        { "http://example.com", true },
        { "  HTTPS://EXAMPLE.COM  ", true },
        { "HtTp:example", true },
        { "ftp://files.example.com", false },
        { "file:///etc/passwd", false },
        { "/usr/bin/xterm", false },
        { "example.com", false },
        { "javascript:alert(1)", false },
        { " https", false },
        { "", false },
        { "   ", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (isOpenableUploadAddress (c.text), c.openable);
    }
}

//==============================================================================
TEST (UploadShortcutPopup, ShowsTheFirstThreeAndStoresExactlyThree)
{
    voxlane_test::TestEngine engine;
    saveUploadShortcutUrls ({ "https://one", "https://two", "https://three", "https://four", "https://five" });

    UploadShortcutPopup popup;
    FakeBrowser browser;
    popup.openInBrowser = browser.launcher();

    EXPECT_EQ (popup.getField (0).getText(), "https://one");
    EXPECT_EQ (popup.getField (1).getText(), "https://two");
    EXPECT_EQ (popup.getField (2).getText(), "https://three");
    EXPECT_EQ (popup.getAccessButton (1).getButtonText(), "Access");
    EXPECT_EQ (popup.getBounds(), juce::Rectangle<int> (0, 0, 397, 191));

    popup.resized();
    EXPECT_EQ (popup.getField (2).getBounds(), juce::Rectangle<int> (24, 131, 262, 35));
    EXPECT_EQ (popup.getAccessButton (2).getBounds(), juce::Rectangle<int> (295, 131, 77, 35));

    popup.getField (1).setText ({});
    popup.getAccessButton (0).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (browser.opened, juce::StringArray ({ "https://one" }));
    EXPECT_EQ (storedText(), "<URLS><Url url=\"https://one\"/><Url url=\"\"/><Url url=\"https://three\"/></URLS>");
}

TEST (UploadShortcutPopup, RowsThatAreNotWebAddressesAreNeitherOpenedNorStored)
{
    voxlane_test::TestEngine engine;
    saveUploadShortcutUrls ({ "https://one" });
    // Compared as raw text because a save from the popup would write three entries in place of
    // this single one, so even a save of unchanged rows would show.
    auto before = storedText();

    UploadShortcutPopup popup;
    FakeBrowser browser;
    popup.openInBrowser = browser.launcher();

    popup.getField (1).setText ("file:///home/user/run.sh");
    popup.getField (2).setText ("/usr/bin/xterm");

    for (int row : { 1, 2 })
    {
        SCOPED_TRACE (row);
        popup.accessRow (row);
    }

    EXPECT_TRUE (browser.opened.isEmpty());
    EXPECT_EQ (storedText(), before);

    // An empty row does nothing either.
    popup.getField (0).setText ({});
    popup.accessRow (0);
    EXPECT_TRUE (browser.opened.isEmpty());
    EXPECT_EQ (storedText(), before);

    // A web address is opened trimmed; its row is stored as typed.
    popup.getField (0).setText (" https://Up.example ");
    popup.accessRow (0);
    EXPECT_EQ (browser.opened, juce::StringArray ({ "https://Up.example" }));
    // Only the accessed row has to be a web address. Accessing row 0 saves the whole popup, so the
    // two texts refused above are stored alongside it.
    EXPECT_EQ (loadUploadShortcutUrls(), juce::StringArray ({ " https://Up.example ", "file:///home/user/run.sh", "/usr/bin/xterm" }));
}
