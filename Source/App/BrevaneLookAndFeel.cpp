/*
 * Takes the default typeface from a font asset; if that cannot be loaded, JUCE's default stays.
 */
#include "BrevaneLookAndFeel.h"
#include "AssetManager.h"

namespace Brevane
{

BrevaneLookAndFeel::BrevaneLookAndFeel()
{
    if (auto typeface = loadTypefaceAsset (defaultTypefaceAsset))
        setDefaultSansSerifTypeface (typeface);
}

BrevaneLookAndFeel::~BrevaneLookAndFeel() = default;

} // namespace Brevane
