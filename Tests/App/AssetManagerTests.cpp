/*
 * Checks how translations, typefaces and images are found in an assets folder and what happens
 * when they are missing. The language tests write small translation files into a temporary folder,
 * create an AssetManager on it and then read texts through JUCE's process-wide translation, which
 * the manager sets. That shared state has to be cleared after each such test. Other tests use the
 * assets built beside the test program and fail if those are absent.
 */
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

    // The English text for "Cancel" differs from its key, and Japanese has no "Cancel" at all. A
    // result of "Cancel (en)" therefore proves that the fallback table was used, where plain
    // "Cancel" would mean that no translation was found.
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

    // Looks the text up in the current process-wide mappings; a text without a translation comes
    // back unchanged.
    juce::String translated (const char* text)
    {
        return juce::translate (text);
    }
}

class AssetManagerLanguage  : public ::testing::Test
{
protected:
    // Runs even when an ASSERT leaves the test early, so no translation leaks into the next test.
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
        // Choosing the language and installing its table both happen in the constructor: the
        // checks below make no further call.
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
        // Starts in Japanese, so the rows that expect English prove that an unmatched name really
        // switches to the fallback and doesn't just keep the current language.
        AssetManager manager (assets.folder.getFolder(), "ja");
        manager.setLanguageByName (c.setting);
        EXPECT_EQ (manager.getCurrentLanguageName(), c.expectedLanguage);
    }
}

TEST_F (AssetManagerLanguage, WithoutAFallbackAnUnknownLanguageLeavesTextsUntranslated)
{
    Assets assets { japanese };
    AssetManager manager (assets.folder.getFolder(), "de");

    // No table lists "de" and none is marked as fallback, so there is no current language and the
    // index is -1.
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
    // Both tables are marked, and "Bye" exists in B alone. Finding "Bye B" while A is the current
    // language shows that B, the later one, is the fallback; "Hello A" shows that the table's own
    // texts still come first.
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
    // An empty folder is no error: the lists are empty and the typeface is null, so callers must
    // check for null before using it.
    AssetManager manager (empty.getFolder(), "en");

    EXPECT_TRUE (manager.getTranslations().isEmpty());
    EXPECT_TRUE (manager.getFontKeys().isEmpty());
    EXPECT_EQ (manager.getDefaultTypeface(), nullptr);
    // These two functions take no folder, so the empty one above has no effect on them; the names
    // themselves are ones that don't exist. A missing image is an invalid Image, a missing stream
    // a null pointer.
    EXPECT_FALSE (getImageAsset ("Icons/DoesNotExist_Normal.png").isValid());
    EXPECT_EQ (createAssetInputStream ("nothing/here.txt"), nullptr);
}

TEST (AssetManager, TheBuiltAssetsHoldTheSplashTheEnglishTranslationAndTheFonts)
{
    // The build places Assets beside every executable, this test program included.
    EXPECT_TRUE (getImageAsset ("Splash.png").isValid());
    EXPECT_EQ (getImageAsset ("Splash.png").getWidth(), 520);
    EXPECT_TRUE (findAssetFiles ("Translations").contains ("Translations/English.txt"));

    EXPECT_TRUE (findAssetFiles ("Translations").contains ("Translations/Japanese.txt"));

    // Given no folder, the manager reads the built assets.
    AssetManager manager;
    EXPECT_TRUE (manager.getFontKeys().contains ("NotoSans-Regular"));
    EXPECT_TRUE (manager.getFontKeys().contains ("NotoSansCJK-Regular"));

    // Each language names a typeface that the assets hold.
    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        manager.setLanguageByName (language);
        EXPECT_EQ (manager.getCurrentLanguageName(), language);
        ASSERT_NE (manager.getDefaultTypeface(), nullptr);
    }

    // This test doesn't use the fixture, so it has to clear the translation itself.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

TEST_F (AssetManagerLanguage, TheDefaultTypefaceIsALoadedFontElseTheNamedSystemTypeface)
{
    struct Case { const char* fontKey; const char* systemName; bool expectLoaded; const char* family; };
    // A null family means that no typeface is expected at all. The second row needs the Noto Sans
    // family installed on the system, since its font key matches no file in the folder.
    const Case cases[] = {
        { "NotoSans-Regular", "Segoe UI",       true,  "Noto Sans" },     // the loaded font wins
        { "Missing",          "Segoe UI",       false, "Noto Sans" },     // a Windows name maps to its Linux family
        { "Missing",          "No Such Family", false, nullptr },
        { "Missing",          "",               false, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fontKey) + " / " + c.systemName);

        voxlane_test::TemporaryFolder folder;
        folder.getChildFile ("Fonts").createDirectory();
        // The folder gets this one font, whose key is the file name without its extension.
        // "Missing" therefore can't match any loaded font.
        ASSERT_TRUE (getAssetsFolder().getChildFile ("Fonts/NotoSans-Regular.ttf")
                         .copyFileTo (folder.getChildFile ("Fonts/NotoSans-Regular.ttf")));

        auto translations = folder.getChildFile ("Translations");
        translations.createDirectory();
        // Without a system name the whole line is left out, which tests a language file that
        // doesn't have the entry, not one that has it blank.
        translations.getChildFile ("Lang.txt").replaceWithText (
            juce::String ("language: Lang\ncountries: xx\n")
            + "\"Meta_DefaultSansSerifTypefaceFile\" = \"" + c.fontKey + "\"\n"
            + (juce::String (c.systemName).isEmpty() ? juce::String() : "\"Meta_WindowsTypefaceName\" = \"" + juce::String (c.systemName) + "\"\n"));

        AssetManager manager (folder.getFolder(), "xx");
        auto typeface = manager.getDefaultTypeface();

        if (c.family == nullptr)
        {
            EXPECT_EQ (typeface, nullptr);
            // The remaining checks look inside the typeface, which is null in this case.
            continue;
        }

        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        // The loaded font and the system's have the same family name, so the name can't tell them
        // apart. Comparing with the object that findTypeface returns does.
        EXPECT_EQ (typeface == manager.findTypeface ("NotoSans-Regular", {}), c.expectLoaded);
    }
}

TEST (AssetManager, ImagesAreCachedByName)
{
    // The random number keeps the name clear of files left by an earlier run and of images already
    // in the cache.
    auto name = juce::String ("Icons/CacheProbe_") + juce::String (juce::Random::getSystemRandom().nextInt()) + "_Normal.png";
    auto file = getAssetsFolder().getChildFile (name);
    file.getParentDirectory().createDirectory();

    juce::Image original (juce::Image::ARGB, 7, 5, true);
    original.setPixelAt (3, 2, juce::Colours::red);
    {
        // The inner block closes the stream, so the whole picture is on disk before it is read
        // back.
        auto out = file.createOutputStream();
        ASSERT_NE (out, nullptr);
        juce::PNGImageFormat().writeImageToStream (original, *out);
    }

    auto first = getImageAsset (name);
    ASSERT_TRUE (first.isValid());
    // Takes the file away to prove the cache is used, and also leaves the built assets folder as
    // it was.
    ASSERT_TRUE (file.deleteFile());

    // The second request needs no file.
    auto second = getImageAsset (name);
    ASSERT_TRUE (second.isValid());
    EXPECT_EQ (second.getWidth(), 7);
    EXPECT_EQ (second.getPixelAt (3, 2).getARGB(), juce::Colours::red.getARGB());

    // The cache key is the name as written: another spelling finds no file now.
    EXPECT_FALSE (getImageAsset (name.replaceCharacter ('/', '\\')).isValid());
}

TEST (AssetManager, TheBuiltAssetsHoldEveryButtonPictureInItsStates)
{
    // A few of the pictures the screens name, in the state-naming rule and its exceptions.
    for (auto name : { "Icons/Edit_Play_Normal.png", "Icons/Edit_Rec_DownOn.png", "Icons/Edit_Menu_OverOn.png",
                       "Icons/Edit_Tool_Undo.png", "Icons/TrackIcon_Mic1_mini.png", "Icons/Track_Solo_OverOn.png",
                       "Icons/FileList_Expand_Orver.png", "Icons/Filelist_Pause_Over.png", "Icons/PAD_Edit_PLAY.png",
                       "Icons/Check_White.png", "Icons/Clip_LevelAdjustHandle.png" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (getImageAsset (name).isValid());
    }

    // A lower bound, so adding icons doesn't break the test but losing some does.
    EXPECT_GE (findAssetFiles ("Icons").size(), 126);
}
