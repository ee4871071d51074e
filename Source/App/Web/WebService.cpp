#include "WebService.h"
#include "App/Widgets/DontShowAgainComponent.h"
#include "App/Settings/SettingKeys.h"
#include "Engine/tracktion_engine.h"
#include "Platform/DefaultBrowser.h"
#include "Platform/SystemLocale.h"

namespace Brevane::WebService
{

std::function<void (const juce::String&)> browserOverride;

namespace
{
    juce::String getRunningVersionText()
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            return app->getApplicationVersion();

        return JUCE_APPLICATION_VERSION_STRING;
    }

    /** The alert with the don't-show-again box under its text, shown without
        blocking; the callback gets the button's result and whether the box
        was ticked. The alert and the box go when it is dismissed. */
    void showWithDontShowAgainBox (juce::AlertWindow* alert, std::function<void (int, bool)> onDismissed)
    {
        auto box = std::make_shared<DontShowAgainComponent>();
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

juce::String breakLongRuns (const juce::String& text, const juce::Font& font, float maxWidth)
{
    // Characters that may not begin a line in Japanese; the break goes before the one ahead of them.
    const juce::String noLineStart (juce::CharPointer_UTF8 ("\xe3\x80\x81\xe3\x80\x82\xe3\x80\x8d\xe3\x80\x8f\xef\xbc\x89\xef\xbc\x81\xef\xbc\x9f,.)!?"));   // 、。」』）！？
    juce::String result;
    juce::String run;   // the characters since the last space or line break

    auto flush = [&] { result += run; run.clear(); };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;

        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
        {
            flush();
            result += juce::String::charToString (c);
            continue;
        }

        run += juce::String::charToString (c);

        if (run.length() > 1 && font.getStringWidthFloat (run) > maxWidth)
        {
            auto split = run.length() - 1;

            if (noLineStart.containsChar (c) && split > 1)
                --split;

            result += run.substring (0, split) + "\n";
            run = run.substring (split);
        }
    }

    flush();
    return result;
}

juce::String getUpdateInformationAddress()
{
    auto server = tracktion_engine::ApplicationSettings::getInstance()->getValue (SettingKeys::updateServer).trim();

    if (server.isEmpty())
        server = defaultUpdateServer;

    return server.trimCharactersAtEnd ("/") + updateInformationPath;
}

void fetchUpdateInformation (std::unique_ptr<HttpThread>& slot,
                             std::function<void (const UpdateInformation&)> onDone)
{
    // What parsing needs is read here, on the message thread; none of it changes while the program runs.
    juce::String languageName;

    if (auto* mappings = juce::LocalisedStrings::getCurrentMappings())
        languageName = mappings->getLanguageName();

    auto languageCode = getUserLanguageCode();
    auto runningVersion = getRunningVersionText();

    stopAndDeleteHttpThread (slot);
    slot = std::make_unique<HttpThread> (getUpdateInformationAddress(), juce::String());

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
        juce::MessageManager::callAsync ([info]
        {
            showUpdateMessage (info, [info] { showNewVersionAlert (info, [] {}); });
        });
    });
}

void showUpdateMessage (const UpdateInformation& info, std::function<void()> next)
{
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();

    if (! shouldShowUpdateMessage (info, settings->getValue (SettingKeys::updateMessageHash)))
    {
        next();
        return;
    }

    auto hash = getMessageHash (info.message);
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();

    // The alert keeps at most 2048 characters; breaking more would be wasted.
    auto text = breakLongRuns (info.message.substring (0, 2048), lf.getAlertWindowMessageFont(), 560.0f);
    auto* alert = lf.createAlertWindow ({}, text, "OK", {}, {}, juce::MessageBoxIconType::InfoIcon, 1, nullptr);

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
