#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The program's one top-level window, holding the MainComponent. */
class MainWindow  : public juce::DocumentWindow,
                    private juce::Timer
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

    /** The content's first bounds for a frame with these extents: the first size,
        with the framed window centred in the user area (its top-left kept inside). */
    static juce::Rectangle<int> getInitialBounds (juce::Rectangle<int> userArea, juce::BorderSize<int> frameExtents);

private:
    int frameChecks = 0;

    /** Fits the window to the frame the window manager draws; false while it is not known yet. */
    bool fitToRealFrame();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};

} // namespace Brevane
