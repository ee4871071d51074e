// The news and new-version alerts of the update check on a real display, the
// whole check against a server of the test's own, and screenshots of both
// alerts in each language ($VOXLANE_TEST_ARTIFACTS/update-notices).

#include "App/UiTestSupport.h"
#include "App/AssetManager.h"
#include "App/Widgets/DontShowAgainComponent.h"
#include "App/Settings/SettingKeys.h"
#include "App/Web/WebService.h"
#include "Support/LocalHttpServer.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    juce::File artifactsFolder()  { return voxlane_test::getPicturesFolder ("update-notices"); }

    // The running version is fixed at 1.1.0, so a latest of 65793 is newer by one revision. An
    // empty message or a latest of 0 makes that one of the two alerts not due. The number and its
    // text are given separately and must be kept in step by the caller.
    UpdateInformation newsAndVersion (const juce::String& message, int latest, const juce::String& latestText,
                                      const juce::String& url = "https://example.com/download/")
    {
        UpdateInformation info;
        info.message = message;
        info.runningVersion = 65792;
        info.runningVersionText = "1.1.0";
        info.latestVersion = latest;
        info.latestVersionText = latestText;
        info.downloadUrl = url;
        return info;
    }

    juce::AlertWindow* currentAlert()
    {
        // Index 0 is the frontmost modal component. The result is null when nothing is modal or
        // when the component is no alert.
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    /** The alert's text; the window gives it only in its description, after the title. */
    juce::String messageOf (juce::AlertWindow& alert)
    {
        // Searches for the whole title with its ". ", so that a full stop within the text does not
        // cut it. News has an empty title: ". Maintenance on Sunday" gives "Maintenance on
        // Sunday".
        return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
    }

    DontShowAgainComponent* boxOf (juce::AlertWindow& alert)
    {
        // Null when the alert has no custom component or one of another type, so the tests check
        // the result before using it.
        return dynamic_cast<DontShowAgainComponent*> (alert.getCustomComponent (0));
    }

    // Buttons are found by the text they show, which depends on the current language. Null when
    // there is none.
    juce::TextButton* buttonOf (juce::AlertWindow& alert, const juce::String& text)
    {
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == text)
                    return button;

        return nullptr;
    }

    /** Clicks the alert's button as the user would and waits for the alert to go. */
    void press (juce::AlertWindow& alert, const juce::String& buttonText)
    {
        auto* button = buttonOf (alert, buttonText);
        // An ASSERT here leaves press and not the test that called it, so the test goes on after a
        // missing button.
        ASSERT_NE (button, nullptr) << buttonText;

        // Turns null when the window is deleted. The caller's own pointer dangles from then on and
        // has to be fetched again with currentAlert().
        juce::Component::SafePointer<juce::Component> window (&alert);
        // The click is posted as a message and takes effect while messages are pumped below.
        button->triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&window] { return window == nullptr; }));
    }
}

// Gives each test an engine of its own and records the addresses that would open in the browser.
// The look-and-feel is shared by the suite.
class UpdateNotices  : public WithDefaultLookAndFeel
{
protected:
    void SetUp() override
    {
        engine = std::make_unique<TestEngine>();
        // Captures this, so TearDown has to clear it before the fixture goes.
        WebService::browserOverride = [this] (const juce::String& address) { opened.add (address); };
    }

    void TearDown() override
    {
        // Replaces the base class's TearDown, so the alerts are dismissed here. That comes first,
        // while the engine and the browser override still exist for whatever the closing alerts
        // call.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (50);
        WebService::browserOverride = nullptr;
        engine.reset();
    }

    /** The value as written to the settings file on disk; empty when absent. */
    juce::String storedOnDisk (const juce::String& key) const
    {
        // Reads the file and not the settings object, so a value that was set but not yet saved
        // counts as absent. A missing or unreadable file gives a null document and so an empty
        // string.
        auto xml = juce::parseXML (engine->getSettingsFolder().getChildFile ("Settings.xml"));

        if (xml != nullptr)
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");

        return {};
    }

    std::unique_ptr<TestEngine> engine;
    juce::StringArray opened;
};

TEST_F (UpdateNotices, NewsShowsUntilItsBoxIsTickedAndTheTickIsSavedAtOnce)
{
    // With 0 as the latest version, this is news and nothing else.
    auto info = newsAndVersion ("Maintenance on Sunday", 0, "0.0.0");
    int nextCalls = 0;
    auto next = [&nextCalls] { ++nextCalls; };

    // Dismissed without the tick: nothing stored, shown again next time.
    WebService::showUpdateMessage (info, next);
    auto* alert = currentAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "");
    EXPECT_EQ (messageOf (*alert), "Maintenance on Sunday");
    ASSERT_NE (boxOf (*alert), nullptr);
    EXPECT_FALSE (boxOf (*alert)->isTicked());
    EXPECT_EQ (boxOf (*alert)->toggle.getButtonText(), "Don't show the same message again");
    // next continues the chain of notices, so it must wait until this alert is closed.
    EXPECT_EQ (nextCalls, 0);

    press (*alert, "OK");
    EXPECT_EQ (nextCalls, 1);
    EXPECT_EQ (storedOnDisk (SettingKeys::updateMessageHash), "");

    // Ticked: the hash is on disk at once, and the same text never shows again.
    WebService::showUpdateMessage (info, next);
    alert = currentAlert();
    ASSERT_NE (alert, nullptr);
    // Sends the notification, as a click by the user would.
    boxOf (*alert)->toggle.setToggleState (true, juce::sendNotification);
    press (*alert, "OK");
    EXPECT_EQ (nextCalls, 2);
    // The MD5 of the message's UTF-32 text, not the text itself.
    EXPECT_EQ (storedOnDisk (SettingKeys::updateMessageHash), "74fdccf133e0d01216dcfd5927c32ed9");

    WebService::showUpdateMessage (info, next);
    EXPECT_EQ (currentAlert(), nullptr);
    // With nothing to show, next is called straight away, so the chain does not stop at a notice
    // that was ticked away.
    EXPECT_EQ (nextCalls, 3);

    // One character changed is news again; no text at all is none.
    WebService::showUpdateMessage (newsAndVersion ("Maintenance on Sundaz", 0, "0.0.0"), next);
    EXPECT_NE (currentAlert(), nullptr);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // The cancelled alert goes away with the messages that follow, so it is waited for before the
    // next check.
    pumpMessagesUntil ([] { return currentAlert() == nullptr; });

    // Counting starts again, so the check below does not depend on whether the cancelled alert
    // called next.
    nextCalls = 0;
    WebService::showUpdateMessage (newsAndVersion ({}, 0, "0.0.0"), next);
    EXPECT_EQ (currentAlert(), nullptr);
    EXPECT_EQ (nextCalls, 1);
}

// The message must arrive with line breaks put in so that it fits the width.
TEST_F (UpdateNotices, ANewsTextWithoutSpacesFitsTheAlert)
{
    // Japanese has no spaces; the alert's own layout breaks lines only at spaces.
    auto text = juce::String::fromUTF8 ("Kettoraファームウェア2.0を公開しました。新しいサウンドパッドを使うにはミキサーを更新してください。"
                                        "更新の手順はウェブサイトのサポートページをご覧ください。ご不明な点がございましたらお問い合わせください。");

    WebService::showUpdateMessage (newsAndVersion (text, 0, "0.0.0"), [] {});
    auto* alert = currentAlert();
    ASSERT_NE (alert, nullptr);

    auto lines = juce::StringArray::fromLines (messageOf (*alert));
    EXPECT_GT (lines.size(), 2);
    // Joined without the breaks, the lines give the original text, so wrapping added breaks and
    // neither lost nor changed a character.
    EXPECT_EQ (lines.joinIntoString (""), text);

    // The text starts 81 pixels into the alert.
    auto font = lnf().getAlertWindowMessageFont();

    // Measured with the font the alert draws its message in; a line wider than the rest of the
    // window would be cut off.
    for (auto& line : lines)
        EXPECT_LE (81.0f + font.getStringWidthFloat (line), (float) alert->getWidth()) << line;

    // No line starts with a full stop or comma.
    for (auto& line : lines)
        EXPECT_FALSE (line.startsWith (juce::String::fromUTF8 ("。")) || line.startsWith (juce::String::fromUTF8 ("、"))) << line;
}

TEST_F (UpdateNotices, NewVersionShowsUntilTickedAndUpdateNowOpensThePage)
{
    // No message, and 1.1.1 against the running 1.1.0.
    auto info = newsAndVersion ({}, 65793, "1.1.1");
    int nextCalls = 0;
    auto next = [&nextCalls] { ++nextCalls; };

    WebService::showNewVersionAlert (info, next);
    auto* alert = currentAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "The latest version of the Voxlane has been released.");
    EXPECT_EQ (messageOf (*alert), "Current Version: 1.1.0\nNew Version: 1.1.1");
    ASSERT_NE (boxOf (*alert), nullptr);

    // "Update Later" without the tick: nothing opened or stored; the chain ends here.
    press (*alert, "Update Later");
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (storedOnDisk (SettingKeys::updateVersionHash), "");
    // Unlike "OK" on the news, closing this alert does not call next.
    EXPECT_EQ (nextCalls, 0);

    // Ticked, then "Update Now": the version is on disk and the page opens.
    WebService::showNewVersionAlert (info, next);
    alert = currentAlert();
    ASSERT_NE (alert, nullptr);
    boxOf (*alert)->toggle.setToggleState (true, juce::sendNotification);
    press (*alert, "Update Now");
    // The override received the address in place of a browser, exactly once.
    EXPECT_EQ (opened, juce::StringArray ("https://example.com/download/"));
    // The stored value is the packed version, 1 * 65536 + 1 * 256 + 1, written as a text.
    EXPECT_EQ (storedOnDisk (SettingKeys::updateVersionHash), "65793");

    WebService::showNewVersionAlert (info, next);
    EXPECT_EQ (currentAlert(), nullptr);
    // This one call comes from the version that is not due. "Update Now" before it added none.
    EXPECT_EQ (nextCalls, 1);

    // A later version shows again; the running one never does.
    WebService::showNewVersionAlert (newsAndVersion ({}, 65794, "1.1.2"), next);
    EXPECT_NE (currentAlert(), nullptr);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpMessagesUntil ([] { return currentAlert() == nullptr; });

    // The running version is not newer than itself, so next is called at once, which makes the
    // second call.
    WebService::showNewVersionAlert (newsAndVersion ({}, 65792, "1.1.0"), next);
    EXPECT_EQ (currentAlert(), nullptr);
    EXPECT_EQ (nextCalls, 2);
}

// The alert appears whatever the address is. The address is checked when the button is pressed,
// and one that is refused opens nothing while the alert still closes.
TEST_F (UpdateNotices, UpdateNowOpensOnlyAnHttpsPage)
{
    struct Case { const char* url; bool opens; };

    const Case cases[] = {
        { "https://example.com/download/", true },
        { "http://example.com/download/", false },
        { "file:///home/user/.bashrc", false },
        { "", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        opened.clear();

        // The box is left unticked, so the same version is due again in the next case.
        WebService::showNewVersionAlert (newsAndVersion ({}, 65793, "1.1.1", c.url), [] {});
        auto* alert = currentAlert();
        ASSERT_NE (alert, nullptr);
        press (*alert, "Update Now");

        EXPECT_EQ (opened.size(), c.opens ? 1 : 0);
    }
}

TEST_F (UpdateNotices, TheCheckShowsWhatTheServersDocumentCalls)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isListening());

    // Carries news and version 1.1.1, one revision above the running one, so both alerts are due
    // unless something stored holds one back.
    const juce::String both = R"({"Voxlane_version1": {"messages": {"English": "Maintenance on Sunday"},)"
                              R"("windows_software_version_major": 1, "windows_software_version_minor": 1,)"
                              R"("windows_software_version_revision": 1, "windows_software_url_en": "https://example.com/"}})";

    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        // When true the check is pointed at a port where nobody listens, and status and body play
        // no part.
        bool closedPort;
        const char* storedHash;
        const char* expectedAlerts;   // in the order shown
    };

    // "Running version" leaves out the revision, which counts as 0, so 1.1 is 1.1.0 and not newer.
    // "Not found" sends the full document with status 404, to show that the body of a failed
    // request is not used.
    const Case cases[] = {
        { "news and a new version",   200, both, false, "", "news, version" },
        { "news ticked away",         200, both, false, "74fdccf133e0d01216dcfd5927c32ed9", "version" },
        { "news only",                200, R"({"Voxlane_version1": {"messages": {"English": "Hello"}}})", false, "", "news" },
        { "running version, no news", 200, R"({"Voxlane_version1": {"windows_software_version_major": 1, "windows_software_version_minor": 1}})",
                                      false, "", "" },
        { "root object only",         200, "{}", false, "", "" },
        { "not JSON",                 200, "<html>Maintenance</html>", false, "", "" },
        { "not found",                404, both, false, "", "" },
        { "no server",                0, {}, true, "", "" },
    };

    int requestCount = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto* settings = tracktion_engine::ApplicationSettings::getInstance();
        // Set anew in each case, so that a hash from the case before does not decide this one. The
        // version setting needs no reset, because no box is ticked here.
        settings->setValue (SettingKeys::updateMessageHash, c.storedHash);
        // The setting holds the server's address without a path. The check adds the path itself,
        // as tested below.
        settings->setValue (SettingKeys::updateServer, c.closedPort ? "http://127.0.0.1:" + juce::String (LocalHttpServer::getClosedPort())
                                                                     : server.getAddress());
        server.setAnswer (c.status, c.body);

        // Receives the running request, which the test stops and deletes at the end of the case.
        std::unique_ptr<HttpThread> slot;
        WebService::startUpdateCheck (slot);
        ASSERT_NE (slot, nullptr);
        // Blocks without running the message loop. The alerts come up during the pumping further
        // down.
        ASSERT_TRUE (slot->waitForThreadToExit (5000));

        if (! c.closedPort)
        {
            // Counts just the cases that reach the server, so the one without a server does not
            // shift the number.
            ASSERT_TRUE (server.waitForRequests (++requestCount));
            EXPECT_EQ (server.getRequests().back().path, "/download/fw/Voxlane/Voxlane_UpdateInformation.json");
        }

        // Each alert shown is dismissed as "OK" / "Update Later" would, which brings the next.
        juce::StringArray shown;

        // Ends when 100 ms of pumping bring up no further alert.
        for (;;)
        {
            pumpMessagesFor (100);
            auto* alert = currentAlert();

            if (alert == nullptr)
                break;

            // The news alert has an empty title and the version alert does not.
            auto isNews = alert->getName().isEmpty();
            shown.add (isNews ? "news" : "version");
            press (*alert, isNews ? "OK" : "Update Later");
        }

        // Compares number and order together: "news, version" fails if either is missing, repeated
        // or swapped.
        EXPECT_EQ (shown.joinIntoString (", "), c.expectedAlerts);
        stopAndDeleteHttpThread (slot);
    }
}

TEST_F (UpdateNotices, ScreenshotsInEachLanguage)
{
    // Supplies the translations of the alerts' texts for the language chosen in the loop.
    AssetManager assets;

    struct Language { const char* name; const char* news; };
    const Language languages[] = {
        { "English", "The Kettora firmware 2.0 is available. Update your mixer to use the new sound pads." },
        { "Japanese", "Kettoraファームウェア2.0を公開しました。新しいサウンドパッドを使うにはミキサーを更新してください。更新の手順はウェブサイトのサポートページをご覧ください。" },
    };

    for (auto& language : languages)
    {
        SCOPED_TRACE (language.name);
        assets.setLanguageByName (language.name);
        // Stops here if the language was not taken, as the pictures would otherwise land in the
        // wrong folder's name.
        ASSERT_EQ (assets.getCurrentLanguageName(), language.name);

        auto folder = artifactsFolder().getChildFile (language.name);
        folder.createDirectory();

        // Both alerts are due with this one object, and each is called directly, without the chain
        // between them.
        auto info = newsAndVersion (juce::String::fromUTF8 (language.news), 65793, "1.1.1");

        for (auto news : { true, false })
        {
            SCOPED_TRACE (news ? "news" : "version");

            if (news)
                WebService::showUpdateMessage (info, [] {});
            else
                WebService::showNewVersionAlert (info, [] {});

            auto* alert = currentAlert();
            ASSERT_NE (alert, nullptr);
            auto* box = boxOf (*alert);
            ASSERT_NE (box, nullptr);
            // Ticked for the picture, without notifying listeners as a user's click would.
            box->toggle.setToggleState (true, juce::dontSendNotification);
            pumpMessagesFor (100);

            // The box lies inside the alert, clear of its buttons.
            auto toggleArea = alert->getLocalArea (&box->toggle, box->toggle.getLocalBounds());
            EXPECT_TRUE (alert->getLocalBounds().contains (toggleArea)) << toggleArea.toString();

            for (auto* child : alert->getChildren())
            {
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                {
                    // The buttons are direct children of the alert, so their bounds are already in
                    // the same coordinates as toggleArea.
                    EXPECT_FALSE (button->getBounds().intersects (toggleArea)) << button->getButtonText();
                }
            }

            auto image = alert->createComponentSnapshot (alert->getLocalBounds());
            auto file = folder.getChildFile (news ? "news.png" : "new-version.png");
            savePicture (image, file);

            // A picture that was not written has size 0, and one that holds next to nothing stays
            // small too.
            EXPECT_GT (file.getSize(), 1000);

            // Closed unticked, so that nothing is stored for the next language.
            box->toggle.setToggleState (false, juce::dontSendNotification);
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            // The alert must be gone before the next one opens, or currentAlert() could return the
            // old one.
            pumpMessagesUntil ([] { return currentAlert() == nullptr; });
        }
    }

    // The mappings are global to the program. Without this, later tests that look for "OK" or
    // "Update Later" would meet the last language of the loop.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
