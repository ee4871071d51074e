#pragma once

#include "BrevaneDialogWindow.h"

namespace Brevane
{

/** Every message box of the program: a transparent window in which the
    look-and-feel paints a rounded panel with a soft shadow, its own icons and
    larger fonts. Made by BrevaneLookAndFeel::createAlertWindow, which the
    framework's alert functions call. */
class BrevaneAlertWindow  : public juce::AlertWindow
{
public:
    BrevaneAlertWindow (const juce::String& title, const juce::String& message,
                        juce::MessageBoxIconType iconType, juce::Component* associatedComponent);
    ~BrevaneAlertWindow() override;

    /** Keeps the clipper inside the margin and shifts every child up by 8. */
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    int getDesktopWindowStyleFlags() const override;

private:
    bool resizeToFitContent = false;
    juce::Component::SafePointer<juce::Component> contentComponent;
    std::unique_ptr<ClippingComponent> clipper;

    JUCE_DECLARE_NON_COPYABLE (BrevaneAlertWindow)
};

} // namespace Brevane
