/*
 * Looks a Windows font name up in a fixed table, except on Windows itself, where the name is
 * already right.
 */
#include "SystemTypeface.h"

namespace Brevane
{

juce::String systemTypefaceFamilyFor (const juce::String& windowsTypefaceName)
{
   #if JUCE_WINDOWS
    return windowsTypefaceName;
   #else
    struct Mapping { const char* windowsName; const char* family; };

    // Latin interface faces map to Noto Sans and Japanese ones to its CJK family, which has the
    // kana and kanji.
    static constexpr Mapping mappings[] = {
        { "Segoe UI",             "Noto Sans" },
        { "Arial",                "Noto Sans" },
        { "Tahoma",               "Noto Sans" },
        { "Verdana",              "Noto Sans" },
        { "Microsoft Sans Serif", "Noto Sans" },
        { "Meiryo",               "Noto Sans CJK JP" },
        { "Meiryo UI",            "Noto Sans CJK JP" },
        { "Yu Gothic",            "Noto Sans CJK JP" },
        { "Yu Gothic UI",         "Noto Sans CJK JP" },
        { "MS Gothic",            "Noto Sans CJK JP" },
        { "MS PGothic",           "Noto Sans CJK JP" },
        { "MS UI Gothic",         "Noto Sans CJK JP" },
    };

    // The whole name must match, but case is ignored: "meiryo ui" finds "Meiryo UI", while "Arial
    // Black" finds nothing and is returned unchanged.
    for (auto& m : mappings)
        if (windowsTypefaceName.equalsIgnoreCase (m.windowsName))
            return m.family;

    return windowsTypefaceName;
   #endif
}

} // namespace Brevane
