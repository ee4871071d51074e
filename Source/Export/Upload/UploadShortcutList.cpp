/*
 * Turns a list of web addresses into one line of XML and back, and keeps that line under a single
 * settings key. Saving and loading both go through the two converters, so the stored form is known
 * only there. The launcher and the address test work without the settings.
 */
#include "UploadShortcutList.h"
#include "App/Settings/SettingKeys.h"
#include "Engine/core/ApplicationSettings.h"
#include "Engine/core/XmlFile.h"
#include "Platform/DefaultBrowser.h"

namespace Brevane
{

namespace
{
    const juce::Identifier rootTag ("URLS");
    const juce::Identifier entryTag ("Url");
    const juce::Identifier urlAttribute ("url");
}

BrowserLauncher getDefaultBrowserLauncher()
{
    return [] (const juce::String& address) { return openInDefaultBrowser (address); };
}

juce::String uploadShortcutUrlsToText (const juce::StringArray& urls)
{
    juce::XmlElement root (rootTag);

    for (auto& url : urls)
        root.createNewChildElement (entryTag.toString())->setAttribute (urlAttribute, url);

    return root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::StringArray uploadShortcutUrlsFromText (const juce::String& text)
{
    juce::StringArray urls;

    // Text between the entries is passed over, but an entry without an address still adds an empty
    // string, so later entries keep their positions.
    if (auto root = tracktion_engine::XmlFile::parse (text))
        for (auto* child : root->getChildIterator())
            if (! child->isTextElement())
                urls.add (child->getStringAttribute (urlAttribute));

    return urls;
}

juce::Result saveUploadShortcutUrls (const juce::StringArray& urls)
{
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();
    settings->setValue (SettingKeys::uploadShortcutUrls, uploadShortcutUrlsToText (urls));
    return settings->saveWithResult();
}

juce::StringArray loadUploadShortcutUrls()
{
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();
    return uploadShortcutUrlsFromText (settings->getValue (SettingKeys::uploadShortcutUrls));
}

bool isOpenableUploadAddress (const juce::String& text)
{
    // Only the copy is trimmed, so a caller still has to trim the text it opens.
    auto trimmed = text.trim();
    return trimmed.startsWithIgnoreCase ("http:") || trimmed.startsWithIgnoreCase ("https:");
}

} // namespace Brevane
