#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The main window's content. For now it shows the empty start area; the start
    screen and the edit screen move in here with the project manager. */
class MainComponent  : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;

    /** Asks whatever must be asked before the project closes or the program quits,
        then calls `then` with true to go on or false to stay. */
    static void saveChangesThen (std::function<void (bool)> then);

    static constexpr int defaultWidth = 1280, defaultHeight = 800;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};

} // namespace Brevane
