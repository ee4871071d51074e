#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The translucent layer behind a panel opened over the edit screen; a click
    on it closes the panel (its owner sets onClick). */
class ModalBackground  : public juce::DrawableButton
{
public:
    ModalBackground()  : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted) {}

    // The same dimming whatever the button's state: the face is never drawn.
    void paintButton (juce::Graphics& g, bool, bool) override   { g.fillAll (juce::Colour (0x59000000)); }

private:
    JUCE_DECLARE_NON_COPYABLE (ModalBackground)
};

} // namespace Brevane
