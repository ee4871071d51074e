/*
 * Builds eight drawables for the states of a DrawableButton and hands them over in one call. A
 * state with its own asset shows that picture unaltered; an empty name gives a drawable made from
 * another state's picture, lightened, darkened or faded. The normal pictures come first because
 * the others are derived from them.
 */
#include "ButtonImages.h"
#include "App/AssetManager.h"

namespace Brevane
{

namespace
{
    // Painted only over the picture's opaque pixels, so transparent corners stay clear.
    const juce::Colour lighter (0x30ffffff);
    // 0x30 is an alpha of 48 in 255, about 19 percent: a channel of 200 comes out near 162 under
    // this colour and near 210 under the lighter one.
    const juce::Colour darker (0x30000000);
    constexpr float disabledOpacity = 0.6f;

    juce::Image loadImage (const juce::String& name)
    {
        return name.isEmpty() ? juce::Image() : getImageAsset (name);
    }

    std::unique_ptr<juce::DrawableImage> makeDrawable (const juce::Image& image,
                                                       juce::Colour overlay = juce::Colours::transparentBlack)
    {
        auto drawable = std::make_unique<juce::DrawableImage> (image);
        drawable->setOverlayColour (overlay);
        return drawable;
    }

    // The overlay goes on the fallback alone; a picture loaded by name is drawn as it is.
    std::unique_ptr<juce::DrawableImage> loadedOr (const juce::String& name,
                                                   const juce::Image& source, juce::Colour overlay)
    {
        return name.isEmpty() ? makeDrawable (source, overlay) : makeDrawable (loadImage (name));
    }
}

void setButtonImages (juce::DrawableButton& button,
                      const juce::String& normal,
                      const juce::String& over,
                      const juce::String& down,
                      const juce::String& disabled,
                      const juce::String& normalOn,
                      const juce::String& overOn,
                      const juce::String& downOn,
                      const juce::String& disabledOn)
{
    auto normalImage = loadImage (normal);
    auto normalOnImage = normalOn.isEmpty() ? normalImage : loadImage (normalOn);

    auto normalDrawable   = makeDrawable (normalImage);
    auto overDrawable     = loadedOr (over, normalImage, lighter);
    auto downDrawable     = loadedOr (down, normalImage, darker);
    auto disabledDrawable = loadedOr (disabled, normalImage, juce::Colours::transparentBlack);

    auto normalOnDrawable = normalOn.isEmpty() ? makeDrawable (normalImage, darker) : makeDrawable (normalOnImage);
    // The on picture's own pixels (loaded, else the normal ones) darkened once: a made-up on picture is not darkened twice.
    auto overOnDrawable   = loadedOr (overOn, normalOnImage, darker);
    auto downOnDrawable   = loadedOr (downOn, normalImage, darker);
    // Copying the finished drawable takes its overlay along, so a darkened on picture stays
    // darkened when disabled, and fading the copy leaves normalOnDrawable at full opacity.
    auto disabledOnDrawable = disabledOn.isEmpty() ? std::make_unique<juce::DrawableImage> (*normalOnDrawable)
                                                   : makeDrawable (loadImage (disabledOn));

    if (disabled.isEmpty())
        disabledDrawable->setOpacity (disabledOpacity);

    if (disabledOn.isEmpty())
        disabledOnDrawable->setOpacity (disabledOpacity);

    // The button keeps copies of its own, so the local drawables may end with this function.
    button.setImages (normalDrawable.get(), overDrawable.get(), downDrawable.get(), disabledDrawable.get(),
                      normalOnDrawable.get(), overOnDrawable.get(), downOnDrawable.get(), disabledOnDrawable.get());
    button.setEdgeIndent (0);
}

} // namespace Brevane
