/*
 * Reads fonts, translation tables and images from an assets folder and keeps one translation
 * installed as JUCE's current mappings. The free functions work on the folder beside the
 * application and an AssetManager on the folder it is given, but both list and open files through
 * the same helpers. Fonts and translations are loaded first; a language chosen by code, name or
 * index then ends in setLanguage, which also picks the matching default typeface from the loaded
 * fonts. A language is identified by its position in the translations array, which follows the
 * sorted file paths.
 */
#include "AssetManager.h"
#include "Platform/SystemLocale.h"
#include "Platform/SystemTypeface.h"

namespace Brevane
{

namespace
{
    const juce::String fallbackKey         ("Meta_IsFallbackLanguage");
    const juce::String typefaceFileKey     ("Meta_DefaultSansSerifTypefaceFile");
    const juce::String systemTypefaceKey   ("Meta_WindowsTypefaceName");

    juce::File resolve (const juce::File& root, const juce::String& relativePath)
    {
        // Outside Windows a backslash is an ordinary file name character, so without this
        // "Fonts\a.ttf" would name one odd file in the root.
        return root.getChildFile (relativePath.replaceCharacter ('\\', '/'));
    }

    juce::StringArray findFilesIn (const juce::File& root, const juce::String& subFolder)
    {
        juce::StringArray paths;

        for (const auto& entry : juce::RangedDirectoryIterator (resolve (root, subFolder), false, "*", juce::File::findFiles))
            paths.add (entry.getFile().getRelativePathFrom (root));

        // Directory order differs between systems; sorting fixes the language indices and decides
        // which file wins when two share a font key, a language code or the fallback mark.
        paths.sort (true);
        return paths;
    }

    /** The wildcard is matched against the relative path, case-sensitively. */
    bool matchesWildcard (const juce::String& path, const juce::String& wildcard)
    {
        // The path still has its sub-folder in front: "*.txt" matches "Translations/en.txt"
        // because the star also covers slashes, but "en*" does not.
        return path.matchesWildcard (wildcard, false);
    }

    /** File name without folder and extension; either separator counts. */
    juce::String fontKeyFor (const juce::String& path)
    {
        // Only the last dot ends the name, so "Fonts/Sans.Bold.ttf" gives "Sans.Bold".
        auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
        return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    }

    /** The table's own value of a key, without its fallback table. */
    juce::String ownValue (const juce::LocalisedStrings& table, const juce::String& key)
    {
        return table.getMappings().getValue (key, {});
    }

    std::unique_ptr<juce::InputStream> openIn (const juce::File& root, const juce::String& relativePath)
    {
        auto file = resolve (root, relativePath);

        if (! file.existsAsFile())
            return {};

        auto stream = std::make_unique<juce::FileInputStream> (file);

        // A file can exist and still refuse to open; returning nullptr for both cases leaves
        // callers a single check.
        if (! stream->openedOk())
            return {};

        return stream;
    }
}

//==============================================================================
juce::File getAssetsFolder()
{
    // On macOS this is the application bundle, so the folder sits beside the bundle, not inside
    // it.
    return juce::File::getSpecialLocation (juce::File::currentApplicationFile)
               .getParentDirectory()
               .getChildFile ("Assets");
}

std::unique_ptr<juce::InputStream> createAssetInputStream (const juce::String& relativePath)
{
    return openIn (getAssetsFolder(), relativePath);
}

juce::StringArray findAssetFiles (const juce::String& subFolder)
{
    return findFilesIn (getAssetsFolder(), subFolder);
}

juce::Image getImageAsset (const juce::String& relativePath)
{
    // The hash is taken from the path as written, so the same file spelled with the other
    // separator gets a cache entry of its own.
    auto hash = (juce::int64) (relativePath + "@juce_assets").hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hash);

    if (image.isValid())
        return image;

    auto stream = createAssetInputStream (relativePath);

    if (stream == nullptr)
        return {};

    if (auto* format = juce::ImageFileFormat::findImageFormatForStream (*stream))
        image = format->decodeImage (*stream);

    // Failures are not cached, so a later call tries the file again.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, hash);

    return image;
}

juce::Typeface::Ptr loadTypefaceAsset (const juce::String& relativePath)
{
    auto stream = createAssetInputStream (relativePath);

    if (stream == nullptr)
        return {};

    juce::MemoryBlock data;
    stream->readIntoMemoryBlock (data);
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

//==============================================================================
AssetManager::AssetManager()
    : AssetManager (getAssetsFolder(), getUserLanguageCode())
{
}

AssetManager::AssetManager (const juce::File& folder, const juce::String& systemLanguageCode)
    : assetsFolder (folder)
{
    // Both loads must come before the language is chosen, since that step searches the
    // translations and then the fonts.
    loadFonts ("Fonts", "*");
    loadTranslations ("Translations", "*.txt");
    chooseLanguageFor (systemLanguageCode.isNotEmpty() ? systemLanguageCode : juce::String ("en"));
}

AssetManager::~AssetManager() = default;

void AssetManager::loadFonts (const juce::String& subFolder, const juce::String& wildcard)
{
    fonts.clear();

    for (auto& path : findFilesIn (assetsFolder, subFolder))
    {
        if (! matchesWildcard (path, wildcard))
            continue;

        auto stream = openIn (assetsFolder, path);

        if (stream == nullptr)
            continue;

        juce::MemoryBlock data;
        stream->readIntoMemoryBlock (data);

        auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

        // Data that gives no named typeface is skipped, so its key is never found and findTypeface
        // goes on to the system name.
        if (typeface != nullptr && typeface->getName().isNotEmpty())
            fonts.add (new FontEntry { fontKeyFor (path), typeface });
    }
}

void AssetManager::loadTranslations (const juce::String& subFolder, const juce::String& wildcard)
{
    translations.clear();
    fallbackIndex = -1;

    for (auto& path : findFilesIn (assetsFolder, subFolder))
    {
        if (! matchesWildcard (path, wildcard))
            continue;

        auto stream = openIn (assetsFolder, path);

        if (stream == nullptr || stream->getTotalLength() <= 0)
            continue;

        juce::MemoryBlock data;
        stream->readIntoMemoryBlock (data);

        auto table = std::make_unique<juce::LocalisedStrings> (juce::String::fromUTF8 ((const char*) data.getData(), (int) data.getSize()), true);

        // The size before adding is the index this table is about to get: with two tables loaded,
        // a marked third one sets 2. If several are marked, the last in path order wins.
        if (table->translate (fallbackKey, "false").equalsIgnoreCase ("true"))
            fallbackIndex = translations.size();

        translations.add (table.release());
    }

    // OwnedArray returns nullptr for an index out of range, so with fallbackIndex still -1 the
    // tables simply get no fallback.
    if (auto* fallback = translations[fallbackIndex])
    {
        auto fallbackCopy = *fallback;

        // setFallback takes ownership, so each table needs a copy of its own; sharing one pointer
        // would delete it several times.
        for (auto* table : translations)
            if (table != fallback)
                table->setFallback (new juce::LocalisedStrings (fallbackCopy));
    }
}

void AssetManager::chooseLanguageFor (const juce::String& languageCode)
{
    for (int i = 0; i < translations.size(); ++i)
    {
        // The first table in path order that lists the code wins, and the code must match exactly,
        // including case.
        if (translations[i]->getCountryCodes().contains (languageCode))
        {
            setLanguage (i);
            return;
        }
    }

    setLanguage (-1);
}

void AssetManager::setLanguage (int index)
{
    // An invalid index means the fallback, so it is compared only once resolved:
    // at start currentIndex is -1 too, and the fallback must still be installed.
    if (index == currentIndex && juce::isPositiveAndBelow (index, translations.size()))
        return;

    // With the fallback at 2 and nothing installed yet, -1 becomes 2, differs from the current -1
    // and is installed; a second call with -1 stops at the inner comparison.
    if (! juce::isPositiveAndBelow (index, translations.size()))
    {
        index = fallbackIndex;

        if (! juce::isPositiveAndBelow (index, translations.size()))
        {
            // Without mappings, JUCE's translate functions return the text they were given.
            juce::LocalisedStrings::setCurrentMappings (nullptr);
            return;
        }

        if (index == currentIndex)
            return;
    }

    auto& table = *translations[index];
    // JUCE deletes the mappings it is given when they are replaced, so it gets a copy, fallback
    // included, and the array keeps its own table.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (table));

    currentLanguageName = table.getLanguageName();
    currentIndex = index;
    // Read without the fallback, so a language that names no typeface does not inherit one meant
    // for the fallback's script.
    defaultTypeface = findTypeface (ownValue (table, typefaceFileKey), ownValue (table, systemTypefaceKey));
}

void AssetManager::setLanguageByName (const juce::String& name)
{
    for (int i = 0; i < translations.size(); ++i)
    {
        if (translations[i]->getLanguageName() == name)
        {
            setLanguage (i);
            return;
        }
    }

    setLanguage (-1);
}

juce::Typeface::Ptr AssetManager::findTypeface (const juce::String& fontKey, const juce::String& systemTypefaceName) const
{
    // Keys can repeat, as "a.otf" and "a.ttf" both give "a"; the first loaded is used, here the
    // .otf.
    for (auto* font : fonts)
        if (font->key == fontKey)
            return font->typeface;

    if (systemTypefaceName.isEmpty())
        return {};

    auto typeface = juce::Typeface::createSystemTypefaceFor (juce::Font (systemTypefaceFamilyFor (systemTypefaceName), 14.0f, juce::Font::plain));

    // A family the system does not have gives a typeface without glyphs; no
    // typeface at all leaves the framework's default in place instead.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return {};

    return typeface;
}

juce::StringArray AssetManager::getFontKeys() const
{
    juce::StringArray keys;

    for (auto* font : fonts)
        keys.add (font->key);

    return keys;
}

} // namespace Brevane
