#include <gtest/gtest.h>

#include "App/AssetManager.h"
#include "Support/TemporaryFolder.h"

using namespace Brevane;

namespace
{
    struct TranslationFile
    {
        const char* name;
        const char* text;
    };

    const TranslationFile english  { "English.txt",  "language: English\ncountries: en us gb\n\"Meta_IsFallbackLanguage\" = \"true\"\n\"Save\" = \"Save\"\n\"Cancel\" = \"Cancel (en)\"\n" };
    const TranslationFile japanese { "Japanese.txt", "language: Japanese\ncountries: ja\n\"Save\" = \"Hozon\"\n" };

    /** An assets folder holding just these translation files. */
    struct Assets
    {
        explicit Assets (std::initializer_list<TranslationFile> files)
        {
            auto translations = folder.getChildFile ("Translations");
            translations.createDirectory();

            for (auto& f : files)
                translations.getChildFile (f.name).replaceWithText (f.text);
        }

        voxlane_test::TemporaryFolder folder;
    };

    juce::String translated (const char* text)
    {
        return juce::translate (text);
    }
}

class AssetManagerLanguage  : public ::testing::Test
{
protected:
    void TearDown() override    { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

TEST_F (AssetManagerLanguage, TheSystemLanguageChoosesTheTableWhoseCountriesListIt)
{
    struct Case { const char* systemCode; const char* expectedLanguage; const char* save; const char* cancel; };
    const Case cases[] = {
        { "de", "English",  "Save",  "Cancel (en)" },   // nobody lists de: the fallback
        { "ja", "Japanese", "Hozon", "Cancel (en)" },   // missing texts come from the fallback
        { "en", "English",  "Save",  "Cancel (en)" },
        { "JA", "English",  "Save",  "Cancel (en)" },   // codes compare case-sensitively
    };

    Assets assets { english, japanese };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.systemCode);
        AssetManager manager (assets.folder.getFolder(), c.systemCode);

        EXPECT_EQ (manager.getCurrentLanguageName(), c.expectedLanguage);
        EXPECT_EQ (translated ("Save"), c.save);
        EXPECT_EQ (translated ("Cancel"), c.cancel);
    }
}

TEST_F (AssetManagerLanguage, TheLanguageSettingMatchesNamesExactlyElseTakesTheFallback)
{
    struct Case { const char* setting; const char* expectedLanguage; };
    const Case cases[] = {
        { "Japanese", "Japanese" },
        { "japanese", "English" },
        { "Klingon",  "English" },
        { "",         "English" },
    };

    Assets assets { english, japanese };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        AssetManager manager (assets.folder.getFolder(), "ja");
        manager.setLanguageByName (c.setting);
        EXPECT_EQ (manager.getCurrentLanguageName(), c.expectedLanguage);
    }
}

TEST_F (AssetManagerLanguage, WithoutAFallbackAnUnknownLanguageLeavesTextsUntranslated)
{
    Assets assets { japanese };
    AssetManager manager (assets.folder.getFolder(), "de");

    EXPECT_EQ (manager.getCurrentIndex(), -1);
    EXPECT_EQ (translated ("Save"), "Save");

    manager.setLanguageByName ("Japanese");
    EXPECT_EQ (translated ("Save"), "Hozon");

    // An unknown name now removes the translation but keeps the recorded language.
    manager.setLanguageByName ("Klingon");
    EXPECT_EQ (translated ("Save"), "Save");
    EXPECT_EQ (manager.getCurrentLanguageName(), "Japanese");
}

TEST_F (AssetManagerLanguage, TheLastMarkedFileIsTheFallbackOfEveryOtherTable)
{
    const TranslationFile aFirst  { "A.txt", "language: A\ncountries: aa\n\"Meta_IsFallbackLanguage\" = \"TRUE\"\n\"Hello\" = \"Hello A\"\n" };
    const TranslationFile bSecond { "b.txt", "language: B\ncountries: bb\n\"Meta_IsFallbackLanguage\" = \"true\"\n\"Hello\" = \"Hello B\"\n\"Bye\" = \"Bye B\"\n" };
    const TranslationFile readme  { "README.TXT", "language: Readme\ncountries: aa bb\n" };
    const TranslationFile empty   { "Empty.txt", "" };

    Assets assets { aFirst, bSecond, readme, empty };
    AssetManager manager (assets.folder.getFolder(), "aa");

    ASSERT_EQ (manager.getTranslations().size(), 2);   // README.TXT does not match "*.txt"; the empty file is skipped
    EXPECT_EQ (manager.getFallbackIndex(), 1);
    EXPECT_EQ (manager.getCurrentLanguageName(), "A");
    EXPECT_EQ (translated ("Hello"), "Hello A");
    EXPECT_EQ (translated ("Bye"), "Bye B");
}

TEST (AssetManager, MissingAssetsGiveEmptyListsAndNullImages)
{
    voxlane_test::TemporaryFolder empty;
    AssetManager manager (empty.getFolder(), "en");

    EXPECT_TRUE (manager.getTranslations().isEmpty());
    EXPECT_TRUE (manager.getFontKeys().isEmpty());
    EXPECT_EQ (manager.getDefaultTypeface(), nullptr);
    EXPECT_FALSE (getImageAsset ("Icons/DoesNotExist_Normal.png").isValid());
    EXPECT_EQ (createAssetInputStream ("nothing/here.txt"), nullptr);
}

TEST (AssetManager, TheBuiltAssetsHoldTheSplashTheEnglishTranslationAndTheFonts)
{
    // The build places Assets beside every executable, this test program included.
    EXPECT_TRUE (getImageAsset ("Splash.png").isValid());
    EXPECT_EQ (getImageAsset ("Splash.png").getWidth(), 520);
    EXPECT_TRUE (findAssetFiles ("Translations").contains ("Translations/English.txt"));

    AssetManager manager;
    EXPECT_TRUE (manager.getFontKeys().contains ("NotoSans-Regular"));
    EXPECT_TRUE (manager.getFontKeys().contains ("NotoSansCJK-Regular"));
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
