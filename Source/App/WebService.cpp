/*
 * Fetches an update document over HTTP and turns it into up to two alerts, news first and then a
 * new version. A request runs on its own thread, where the answer is parsed; the result is then
 * copied to the message thread, which shows the alerts. The first alert starts the second through
 * a continuation, so the two are never on screen together. What the user ticks away is kept in the
 * settings and read again before each alert.
 */
#include "WebService.h"
#include "DontShowAgainComponent.h"
#include "SettingKeys.h"
#include "Engine/tracktion_engine.h"
#include "Platform/DefaultBrowser.h"
#include "Platform/SystemLocale.h"

namespace Brevane::WebService
{

std::function<void (const juce::String&)> browserOverride;

namespace
{
    // The same text is packed for the comparison and shown in the alert as the current version.
    juce::String getRunningVersionText()
    {
        // Without a running JUCE application object the version compiled into the binary is used.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            return app->getApplicationVersion();

        return JUCE_APPLICATION_VERSION_STRING;
    }

    /** The alert with the don't-show-again box under its text, shown without
        blocking; the callback gets the button's result and whether the box
        was ticked. The alert and the box go when it is dismissed. */
    void showWithDontShowAgainBox (juce::AlertWindow* alert, std::function<void (int, bool)> onDismissed)
    {
        // Shared ownership lets the callback below still read the tick; addCustomComponent takes
        // only a pointer and does not own the box.
        auto box = std::make_shared<DontShowAgainComponent>();
        // Four fifths of the alert's width: an alert 400 wide gets a box of 320, from x 60 to 380.
        box->setBounds (60, 0, (int) (alert->getWidth() * 0.8), 40);
        alert->addCustomComponent (box.get());

        // The box lives as long as the callback, which the modal manager keeps
        // until after the alert is deleted.
        alert->enterModalState (true, juce::ModalCallbackFunction::create ([box, onDismissed] (int result)
        {
            onDismissed (result, box->isTicked());
        }), true);
    }
}

juce::String getUpdateInformationAddress()
{
    auto server = tracktion_engine::ApplicationSettings::getInstance()->getValue (SettingKeys::updateServer).trim();

    // Tested after the trim, so a setting of spaces only also selects the default server.
    if (server.isEmpty())
        server = defaultUpdateServer;

    // The path begins with a slash, so those ending the server are dropped: "host//" and "host"
    // give the same address.
    return server.trimCharactersAtEnd ("/") + updateInformationPath;
}

void fetchUpdateInformation (std::unique_ptr<HttpThread>& slot,
                             std::function<void (const UpdateInformation&)> onDone)
{
    // What parsing needs is read here, on the message thread; none of it changes while the program runs.
    juce::String languageName;

    // With no translation installed the name stays empty, and parse then takes the "English" text.
    if (auto* mappings = juce::LocalisedStrings::getCurrentMappings())
        languageName = mappings->getLanguageName();

    auto languageCode = getUserLanguageCode();
    auto runningVersion = getRunningVersionText();

    // Assigning over a running request would destroy its thread object directly, so the old one is
    // stopped first; this can hold the caller for about 600 ms.
    stopAndDeleteHttpThread (slot);
    slot = std::make_unique<HttpThread> (getUpdateInformationAddress(), juce::String());

    // Both callbacks must be in place before startThread, because the request's thread may use
    // them from then on. The lambda holds copies and refers neither to the slot nor to this call's
    // locals.
    slot->onSuccess = [languageName, languageCode, runningVersion, onDone] (const juce::var& answer)
    {
        if (auto info = UpdateInformation::parse (answer, languageName, languageCode, runningVersion))
            onDone (*info);
    };

    slot->onFailure = [] (int) {};
    slot->startThread();
}

void startUpdateCheck (std::unique_ptr<HttpThread>& slot)
{
    fetchUpdateInformation (slot, [] (const UpdateInformation& info)
    {
        // onDone runs on the request's thread, while alerts may be created only on the message
        // thread. The info is captured by value since the reference ends with this call; once
        // posted, the alerts no longer depend on the slot.
        juce::MessageManager::callAsync ([info]
        {
            showUpdateMessage (info, [info] { showNewVersionAlert (info, [] {}); });
        });
    });
}

void showUpdateMessage (const UpdateInformation& info, std::function<void()> next)
{
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();

    // The stored hash belongs to one text, so a changed news text is shown again even after an
    // earlier one was ticked away.
    if (! shouldShowUpdateMessage (info, settings->getValue (SettingKeys::updateMessageHash)))
    {
        next();
        return;
    }

    auto hash = getMessageHash (info.message);
    auto* alert = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow ({}, info.message, "OK", {}, {},
                                                                               juce::MessageBoxIconType::InfoIcon,
                                                                               1, nullptr);

    showWithDontShowAgainBox (alert, [hash, next] (int, bool ticked)
    {
        if (ticked)
            writeSetting (SettingKeys::updateMessageHash, hash);

        next();
    });
}

void showNewVersionAlert (const UpdateInformation& info, std::function<void()> next)
{
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();

    // With 1.0.2 running (65538) and 1.1.0 offered (65792), the alert shows while 0 is stored and
    // stays away once 65792 is; 1.1.1 (65793) brings it back.
    if (! shouldShowNewVersionAlert (info, settings->getIntValue (SettingKeys::updateVersionHash, 0)))
    {
        next();
        return;
    }

    auto text = TRANS ("Current Version") + ": " + info.runningVersionText + "\n"
              + TRANS ("New Version") + ": " + info.latestVersionText;

    auto* alert = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (TRANS ("The latest version of the Voxlane has been released."),
                                                                               text, TRANS ("Update Now"), TRANS ("Update Later"), {},
                                                                               juce::MessageBoxIconType::InfoIcon, 2, nullptr);

    showWithDontShowAgainBox (alert, [latestVersion = info.latestVersion, url = info.downloadUrl] (int result, bool ticked)
    {
        // Stored before the button is looked at, so the tick counts with "Update Later" too.
        // Result 1 is the first button, "Update Now"; the second and Escape give 0.
        if (ticked)
            writeSetting (SettingKeys::updateVersionHash, latestVersion);

        // The address comes from the network: only an https page is opened.
        if (result != 1 || ! isOpenableDownloadUrl (url))
            return;

        if (browserOverride != nullptr)
            browserOverride (url);
        else
            openInDefaultBrowser (url);
    });
}

} // namespace Brevane::WebService
