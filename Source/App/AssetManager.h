#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The "Assets" folder beside the running executable. */
juce::File getAssetsFolder();

/** A stream on a file inside the assets folder (either separator), or nullptr. */
std::unique_ptr<juce::InputStream> createAssetInputStream (const juce::String& relativePath);

/** Paths, relative to the assets folder, of the plain files in one of its
    sub-folders (no recursion), sorted ignoring case. */
juce::StringArray findAssetFiles (const juce::String& subFolder);

/** An image from the assets, cached by name; a null image when it cannot be read. */
juce::Image getImageAsset (const juce::String& relativePath);

/** A typeface made from a font file of the assets, or nullptr. */
juce::Typeface::Ptr loadTypefaceAsset (const juce::String& relativePath);

/** Loads the fonts and translations of the assets and chooses the language of
    the user interface. The chosen translation is installed as JUCE's current
    one, through which every translated text goes. */
class AssetManager
{
public:
    /** Uses the assets beside the executable and the system's language. */
    AssetManager();

    /** Uses the given assets folder and language code (for tests and tools). */
    AssetManager (const juce::File& assetsFolder, const juce::String& systemLanguageCode);

    ~AssetManager();

    void loadFonts (const juce::String& subFolder, const juce::String& wildcard);
    void loadTranslations (const juce::String& subFolder, const juce::String& wildcard);

    /** Installs the language at that index; an invalid index selects the fallback
        language, or no translation at all when there is none. */
    void setLanguage (int index);

    /** Selects the first language whose name equals this exactly (case-sensitive),
        else the fallback language. */
    void setLanguageByName (const juce::String& name);

    /** A loaded font by its key (file name without extension), else the system
        typeface of that name (a Windows name stands for its counterpart on this
        platform), else nullptr. */
    juce::Typeface::Ptr findTypeface (const juce::String& fontKey, const juce::String& systemTypefaceName) const;

    const juce::String& getCurrentLanguageName() const noexcept     { return currentLanguageName; }
    int getCurrentIndex() const noexcept                             { return currentIndex; }
    int getFallbackIndex() const noexcept                            { return fallbackIndex; }
    juce::Typeface::Ptr getDefaultTypeface() const                   { return defaultTypeface; }
    const juce::OwnedArray<juce::LocalisedStrings>& getTranslations() const noexcept { return translations; }
    juce::StringArray getFontKeys() const;

private:
    struct FontEntry
    {
        juce::String key;
        juce::Typeface::Ptr typeface;
    };

    juce::File assetsFolder;
    juce::OwnedArray<juce::LocalisedStrings> translations;
    juce::String currentLanguageName;
    int currentIndex = -1;
    int fallbackIndex = -1;
    juce::Typeface::Ptr defaultTypeface;
    juce::OwnedArray<FontEntry> fonts;

    void chooseLanguageFor (const juce::String& languageCode);

    JUCE_DECLARE_NON_COPYABLE (AssetManager)
};

} // namespace Brevane
