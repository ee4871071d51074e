#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <regex>

namespace
{
    juce::File sourceRoot()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("VOXLANE_TEST_SOURCE_DIR", {}));
    }

    /** A C++ string literal's text as the program sees it. */
    juce::String unescape (const std::string& literal)
    {
        return juce::String (literal).replace ("\\n", "\n").replace ("\\\"", "\"").replace ("\\\\", "\\");
    }

    /** Every literal text the program's own code passes to TRANS or translate,
        with the file it was found in. The engine is a library with texts of its own. */
    std::map<juce::String, juce::String> translatedTextsInSources (const juce::File& root)
    {
        static const std::regex call (R"re(\b(?:TRANS|translate)\s*\(\s*"((?:[^"\\]|\\.)*)"\s*\))re");
        std::map<juce::String, juce::String> texts;

        for (const auto& entry : juce::RangedDirectoryIterator (root.getChildFile ("Source"), true, "*.cpp;*.h", juce::File::findFiles))
        {
            auto file = entry.getFile();

            if (file.getFullPathName().contains ("/Source/Engine/"))
                continue;

            auto content = file.loadFileAsString().toStdString();

            for (std::sregex_iterator it (content.begin(), content.end(), call), end; it != end; ++it)
                texts.emplace (unescape ((*it)[1].str()), file.getRelativePathFrom (root));
        }

        return texts;
    }

    juce::LocalisedStrings load (const juce::File& root, const char* language)
    {
        return juce::LocalisedStrings (root.getChildFile ("Assets/Translations").getChildFile (juce::String (language) + ".txt"), true);
    }
}

TEST (Translations, EveryTextTheCodeTranslatesHasAnEntryInEachLanguage)
{
    auto root = sourceRoot();

    if (! root.isDirectory())
        GTEST_SKIP() << "VOXLANE_TEST_SOURCE_DIR is not set (ctest sets it)";

    auto texts = translatedTextsInSources (root);
    ASSERT_EQ (texts.count ("Cancel"), 1u) << "the scan misses the progress dialog's button";

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        auto table = load (root, language);
        EXPECT_EQ (table.getLanguageName(), language);

        for (auto& [text, file] : texts)
            EXPECT_TRUE (table.getMappings().containsKey (text)) << "\"" << text << "\" from " << file;
    }
}

TEST (Translations, TheFileChoosersOwnTextsAreTranslated)
{
    auto root = sourceRoot();

    if (! root.isDirectory())
        GTEST_SKIP() << "VOXLANE_TEST_SOURCE_DIR is not set (ctest sets it)";

    // The framework's own file chooser, which the program's choosers are on this
    // platform (the export's in save mode, with its new-folder button), asks these
    // through the same translation: the scan of our sources cannot see them.
    auto japanese = load (root, "Japanese");

    for (auto text : { "File already exists", "There's already a file called: FLNM", "Are you sure you want to overwrite it?",
                       "Overwrite", "file:", "Go up to parent directory", "Home folder", "Desktop", "Documents", "Music", "Pictures",
                       "New Folder", "Please enter the name for the folder", "Create Folder", "Couldn't create the folder!" })
    {
        SCOPED_TRACE (text);
        EXPECT_NE (japanese.translate (text), text);
    }

    EXPECT_TRUE (japanese.translate ("There's already a file called: FLNM").contains ("FLNM"));
}

TEST (Translations, BothLanguagesHaveTheSameEntriesAndOnlyEnglishIsTheFallback)
{
    auto root = sourceRoot();

    if (! root.isDirectory())
        GTEST_SKIP() << "VOXLANE_TEST_SOURCE_DIR is not set (ctest sets it)";

    auto english = load (root, "English"), japanese = load (root, "Japanese");

    auto keysOf = [] (const juce::LocalisedStrings& table)
    {
        auto keys = table.getMappings().getAllKeys();
        keys.removeString ("Meta_IsFallbackLanguage");
        keys.sort (true);
        return keys;
    };

    EXPECT_EQ (keysOf (english), keysOf (japanese));
    EXPECT_EQ (english.translate ("Meta_IsFallbackLanguage", "false"), "true");
    EXPECT_EQ (japanese.translate ("Meta_IsFallbackLanguage", "false"), "false");
    EXPECT_TRUE (english.getCountryCodes().contains ("en"));
    EXPECT_TRUE (japanese.getCountryCodes().contains ("ja"));

    // The texts whose wording lives only in the translation files.
    for (auto key : { "URL_HELP", "COPY_RIGHT", "TOOL_Delete", "TRACK_Effect" })
    {
        SCOPED_TRACE (key);
        EXPECT_NE (english.translate (key), key);
        EXPECT_NE (japanese.translate (key), key);
    }
}
