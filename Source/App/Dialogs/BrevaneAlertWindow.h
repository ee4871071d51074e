#pragma once

#include "BrevaneDialogWindow.h"

namespace Brevane
{

/** Every message box of the program: a transparent window in which the
    look-and-feel paints a rounded panel with a soft shadow, its own icons and
    larger fonts. Made by BrevaneLookAndFeel::createAlertWindow, which the
    framework's alert functions call. Without a compositor the window is the
    panel alone (see ShadowMargin), its contents in the same places on it. */
class BrevaneAlertWindow  : public juce::AlertWindow
{
public:
    BrevaneAlertWindow (const juce::String& title, const juce::String& message,
                        juce::MessageBoxIconType iconType, juce::Component* associatedComponent);
    ~BrevaneAlertWindow() override;

    /** The display's state by default. */
    void setCompositorState (std::shared_ptr<CompositorState> state)    { shadowMargin.setCompositorState (std::move (state)); }

    /** 8 while a compositor shows the shadow, 0 otherwise. */
    int getShadowMargin() const noexcept                { return shadowMargin.get(); }

    /** Keeps the clipper inside the margin. */
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    int getDesktopWindowStyleFlags() const override;

private:
    void shadowMarginChanged (int oldMargin);

    ShadowMargin shadowMargin { [this] (int oldMargin) { shadowMarginChanged (oldMargin); } };
    bool resizeToFitContent = false;
    juce::Component::SafePointer<juce::Component> contentComponent;
    std::unique_ptr<ClippingComponent> clipper;

    JUCE_DECLARE_NON_COPYABLE (BrevaneAlertWindow)
};

} // namespace Brevane
