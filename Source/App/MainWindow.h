#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The program's one top-level window, holding the MainComponent. */
class MainWindow  : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& name);
    ~MainWindow() override;

    /** The close button and every quit request: ignored while a modal component
        is up, otherwise the save question and then quit. */
    void closeButtonPressed() override;

    static constexpr int minWidth = 1280, minHeight = 680;
    static constexpr int maxWidth = 3840, maxHeight = 2160;

    /** The first size: 1280 x 800, shrunk so that the window with its frame fits the user area. */
    static juce::Rectangle<int> getInitialSize (juce::Rectangle<int> userArea, int frameHeight, int captionHeight);

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};

} // namespace Brevane
