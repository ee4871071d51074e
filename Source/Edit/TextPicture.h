#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "App/AssetManager.h"

namespace Brevane
{

/** Gives an image button its text as its picture when the named picture isn't
    among the assets, so that the button can still be seen and understood. */
inline void useTextWhenPictureMissing (juce::DrawableButton& button, const juce::String& pictureAsset,
                                       const juce::String& text, juce::Colour colour)
{
    if (getImageAsset (pictureAsset).isValid())
        return;

    juce::DrawableText picture;
    picture.setText (text);
    picture.setColour (colour);
    picture.setFont (juce::Font (16.0f, juce::Font::bold), true);
    picture.setJustification (juce::Justification::centred);
    picture.setBoundingBox (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 16.0f, 16.0f)));

    auto over = picture.createCopy();
    over->replaceColour (colour, colour.brighter (0.4f));
    button.setImages (&picture, over.get());
}

} // namespace Brevane
