#include "PluginWindowState.h"
#include "Engine/core/Engine.h"
#include "Engine/core/UIBehaviour.h"

namespace tracktion_engine
{

PluginWindowState::PluginWindowState (Engine& e)
    : engine (e)
{
}

PluginWindowState::~PluginWindowState()
{
    stopTimer();
    deleteWindow();
}

void PluginWindowState::showWindowExplicitly()
{
    wasExplicitlyClosed = false;
    stopTimer();
    showWindow();
}

void PluginWindowState::closeWindowExplicitly()
{
    if (pluginWindow != nullptr && pluginWindow->isVisible())
    {
        wasExplicitlyClosed = true;
        deleteWindow();
        stopTimer();
    }
}

bool PluginWindowState::isWindowShowing() const
{
    return pluginWindow != nullptr && pluginWindow->isShowing();
}

/** Where a window without a usable last position opens: near the top left of
    the main display's free area, or a fixed spot when there is no display. */
static juce::Point<int> getDefaultWindowPosition()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getTopLeft() + juce::Point<int> (100, 100);

    return { 100, 100 };
}

static bool isOnAnyDisplay (juce::Point<int> position)
{
    for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.userArea.contains (position))
            return true;

    return false;
}

void PluginWindowState::showWindow()
{
    if (pluginWindow == nullptr)
    {
        // (0, 0) is what a window state holds before any window was placed, or after the
        // program reset it; a position off every display would open the window out of reach.
        auto position = lastWindowBounds.getPosition();

        if (position.isOrigin() || (! juce::Desktop::getInstance().getDisplays().displays.isEmpty() && ! isOnAnyDisplay (position)))
            lastWindowBounds.setPosition (getDefaultWindowPosition());

        pluginWindow = engine.getUIBehaviour().createPluginWindow (*this);
    }

    if (pluginWindow != nullptr)
    {
        pluginWindow->setVisible (true);
        pluginWindow->toFront (false);
    }
}

void PluginWindowState::closeWindow()
{
    if (pluginWindow != nullptr)
        pluginWindow->setVisible (false);
}

void PluginWindowState::deleteWindow()
{
    if (pluginWindow != nullptr)
    {
        if (pluginWindow->getWidth() > 0)
            lastWindowBounds = pluginWindow->getBounds();

        pluginWindow.reset();
    }
}

void PluginWindowState::timerCallback()
{
    stopTimer();
    showWindow();
}

} // namespace tracktion_engine
