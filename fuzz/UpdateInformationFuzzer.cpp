// Feeds the update information: the bytes are a 200 answer's body, decoded and
// parsed as the web request does (HttpThread::parseBody), read as the update
// check does in two languages, and put through the notice decisions.

#include "FuzzSupport.h"
#include "App/Web/HttpThread.h"
#include "App/Web/UpdateInformation.h"

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    writeSeed (folder, "full.json",
               juce::String::fromUTF8 (R"({"Voxlane_version1": {"messages": {"English": "Maintenance on Sunday", "Japanese": "日曜日はメンテナンスです"},)"
                                       R"("windows_software_version_major": 1, "windows_software_version_minor": "2",)"
                                       R"("windows_software_version_revision": 3.5, "windows_software_url_en": "https://example.com/en/",)"
                                       R"("windows_software_url_ja": "https://example.com/ja/"}})"));
    writeSeed (folder, "empty-object.json", "{}");
    writeSeed (folder, "nested.json", R"({"Voxlane_version1": {"messages": [[{"English": {}}]]}})");

    const char withBom[] = "\xef\xbb\xbf{\"Voxlane_version1\": {}}";
    writeSeed (folder, "bom.json", juce::MemoryBlock (withBom, sizeof (withBom) - 1));
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The body as the request reads it: through a memory stream, whose buffer ends
    // in a zero that the framework's text conversion may look at.
    juce::MemoryOutputStream stream;
    stream.write (data, size);
    auto body = stream.toString();
    auto answer = Brevane::HttpThread::parseBody (body);

    for (auto language : { std::pair<const char*, const char*> { "English", "en" }, { "Japanese", "ja" }, { "", "" } })
    {
        if (auto info = Brevane::UpdateInformation::parse (answer, language.first, language.second, "1.1.0"))
        {
            juce::ignoreUnused (Brevane::getMessageHash (info->message),
                                Brevane::shouldShowUpdateMessage (*info, {}),
                                Brevane::shouldShowNewVersionAlert (*info, 0),
                                Brevane::isOpenableDownloadUrl (info->downloadUrl));
        }
    }

    return 0;
}
