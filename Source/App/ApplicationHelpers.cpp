#include "ApplicationHelpers.h"
#include "Application.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace Brevane
{

ProjectManager& getProjectManager()
{
    return *Application::getApp().projectManager;
}

KettoraManager& getKettoraManager()
{
    return *Application::getApp().kettoraManager;
}

void showBubbleMessage (juce::Component& target, const juce::String& text)
{
    static constexpr int bubbleTimeMs = 3000;
    static constexpr float fontHeight = 20.0f;

    auto* bubble = new juce::BubbleMessageComponent();
    bubble->addToDesktop (0);

    juce::AttributedString attributed;
    attributed.append (text, juce::Font (fontHeight), target.getLookAndFeel().findColour (juce::Label::textColourId));

    // Lines are balanced to at most 256 pixels; the bubble deletes itself when its time is up.
    bubble->showAt (&target, attributed, bubbleTimeMs, true, true);
}

} // namespace Brevane
