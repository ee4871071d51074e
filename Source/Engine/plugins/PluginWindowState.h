#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tracktion_engine
{

class Engine;

/** Remembers a plugin window: whether it is open and where it was. Windows are
    made by UIBehaviour::createPluginWindow; the timer shows a window that was
    asked for later. */
class PluginWindowState  : private juce::Timer
{
public:
    explicit PluginWindowState (Engine&);
    ~PluginWindowState() override;

    void showWindowExplicitly();
    void closeWindowExplicitly();
    bool isWindowShowing() const;

    void showWindow();
    void closeWindow();
    void deleteWindow();

    using juce::Timer::startTimer;
    using juce::Timer::stopTimer;

    Engine& engine;
    std::unique_ptr<juce::Component> pluginWindow;
    juce::Rectangle<int> lastWindowBounds;
    bool wasExplicitlyClosed = false;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (PluginWindowState)
};

} // namespace tracktion_engine
