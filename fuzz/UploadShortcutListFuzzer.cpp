// Feeds the stored upload shortcut list: the bytes become the value of
// "upload_shortcut_urls" in the settings store, as the settings file hands it
// over once loaded, and are read the way the export dialog and the shortcut
// popup read them. Whatever list comes out must survive being stored again.

#include "FuzzSupport.h"
#include "App/Settings/SettingKeys.h"
#include "Engine/core/ApplicationSettings.h"
#include "Export/Upload/UploadShortcutList.h"
#include "Export/Upload/UploadShortcutPopup.h"

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    writeSeed (folder, "empty.xml", Brevane::uploadShortcutUrlsToText ({}));
    writeSeed (folder, "three.xml", Brevane::uploadShortcutUrlsToText ({ "https://a.example/up?x=1&y=\"2\"", "", "http://b.example" }));
    writeSeed (folder, "other-tags.xml", juce::String ("<URLS><Link url=\"https://a\"/><Url/><X url=\"b\">t</X></URLS>"));
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();
    settings->setValue (Brevane::SettingKeys::uploadShortcutUrls, text);

    auto urls = Brevane::loadUploadShortcutUrls();

    if (Brevane::uploadShortcutUrlsFromText (Brevane::uploadShortcutUrlsToText (urls)) != urls)
        std::abort();

    for (auto& url : urls)
        juce::ignoreUnused (Brevane::isOpenableUploadAddress (url));

    {
        Brevane::UploadShortcutPopup popup;
        popup.openInBrowser = [] (const juce::String&) { return false; };
        popup.setSize (397, 191);
    }

    // Nothing is saved: the store's delayed save would write the input to disk.
    settings->removeValue (Brevane::SettingKeys::uploadShortcutUrls);
    voxlane_fuzz::dispatchPendingMessages();
    return 0;
}
