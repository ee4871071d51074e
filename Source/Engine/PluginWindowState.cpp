/*
 * Creates a plugin's window on demand, shows or hides it, and remembers its bounds when it is
 * deleted. The timer gives a delayed, one-shot way to show it.
 */
#include "PluginWindowState.h"
#include "Engine.h"
#include "UIBehaviour.h"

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
    // Cancels a pending delayed show, since the window is shown now.
    stopTimer();
    showWindow();
}

void PluginWindowState::closeWindowExplicitly()
{
    if (pluginWindow != nullptr && pluginWindow->isVisible())
    {
        // Set only if a visible window was really closed.
        wasExplicitlyClosed = true;
        deleteWindow();
        stopTimer();
    }
}

bool PluginWindowState::isWindowShowing() const
{
    return pluginWindow != nullptr && pluginWindow->isShowing();
}

void PluginWindowState::showWindow()
{
    if (pluginWindow == nullptr)
        pluginWindow = engine.getUIBehaviour().createPluginWindow (*this);

    // createPluginWindow() may return no window.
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
        // A window without a width would overwrite the remembered bounds with useless ones.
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
