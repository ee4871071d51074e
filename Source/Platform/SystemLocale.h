#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** The user's two-letter ISO 639 language code ("en", "ja", ...), read from the
    locale environment in POSIX order (LC_ALL, LC_MESSAGES, LANG). Empty when the
    locale names no language (unset, "C" or "POSIX"). */
juce::String getUserLanguageCode();

/** The language code of a locale text such as "ja_JP.UTF-8" or "de"; empty when it names none. */
juce::String languageCodeFromLocaleName (const juce::String& localeName);

} // namespace Brevane
