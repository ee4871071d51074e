#pragma once

#include "HttpThread.h"
#include "UpdateInformation.h"
#include <juce_graphics/juce_graphics.h>

namespace Brevane::WebService
{

/** Where the update information lives on the update server. */
inline constexpr const char* updateInformationPath = "/download/fw/Voxlane/Voxlane_UpdateInformation.json";

/** The update server used when the settings name none (SettingKeys::updateServer). */
inline constexpr const char* defaultUpdateServer = "https://voxlane.orvant.example";

/** The document's address: the server from the settings, then the path. */
juce::String getUpdateInformationAddress();

/** Starts a GET of the update information in the slot (replacing what it held).
    onDone gets the parsed document, on the request's thread, only when the
    answer was a JSON object; failures call nothing. */
void fetchUpdateInformation (std::unique_ptr<HttpThread>& slot,
                             std::function<void (const UpdateInformation&)> onDone);

/** The check of a start: fetch, then on the message thread the news alert and
    after it the new-version alert. Offline or on any failure nothing shows. */
void startUpdateCheck (std::unique_ptr<HttpThread>& slot);

/** The news alert, when it is due; `next` runs once it was dismissed, or at
    once when it is not due. Ticking its box stores the text's hash at once. */
void showUpdateMessage (const UpdateInformation&, std::function<void()> next);

/** The new-version alert, when it is due ("Update Now" opens the download page
    when it is an https address); `next` runs only when it is not due. Ticking
    its box stores the version at once. */
void showNewVersionAlert (const UpdateInformation&, std::function<void()> next);

/** The text with line breaks inside every run without spaces that is wider
    than maxWidth in that font, so that no line is wider. The alert's layout
    breaks lines at spaces only, and Japanese text has none: a news text in
    Japanese would run off the alert as one line. */
juce::String breakLongRuns (const juce::String& text, const juce::Font& font, float maxWidth);

/** Replaces the browser (tests): receives the address "Update Now" opens. */
extern std::function<void (const juce::String&)> browserOverride;

} // namespace Brevane::WebService
