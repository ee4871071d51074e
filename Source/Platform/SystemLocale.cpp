/*
 * Derives a language code from the first locale variable that has text.
 */
#include "SystemLocale.h"

#include <cstdlib>

namespace Brevane
{

juce::String languageCodeFromLocaleName (const juce::String& localeName)
{
    auto code = localeName.upToFirstOccurrenceOf ("_", false, false)
                          .upToFirstOccurrenceOf (".", false, false)
                          .upToFirstOccurrenceOf ("@", false, false)
                          .trim();

    // "en_US.UTF-8" has become "en" by now, while "C" and "POSIX" fail on length.
    if (code.length() != 2 || ! code.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        return {};

    return code.toLowerCase();
}

juce::String getUserLanguageCode()
{
    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        if (auto* value = std::getenv (name))
        {
            auto text = juce::String::fromUTF8 (value);

            // The first non-empty variable decides even when it names no language: LC_ALL=C hides
            // LANG=ja_JP.UTF-8.
            if (text.isNotEmpty())
                return languageCodeFromLocaleName (text);
        }
    }

    return {};
}

} // namespace Brevane
