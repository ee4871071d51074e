#include "MainWindow.h"
#include "MainComponent.h"
#include "Platform/WindowMetrics.h"

namespace Brevane
{

juce::Rectangle<int> MainWindow::getInitialSize (juce::Rectangle<int> userArea, int frameHeight, int captionHeight)
{
    return { juce::jmin (MainComponent::defaultWidth, userArea.getWidth()),
             juce::jmin (MainComponent::defaultHeight, userArea.getHeight() - 3 * frameHeight - captionHeight) };
}

juce::Rectangle<int> MainWindow::getInitialBounds (juce::Rectangle<int> userArea, juce::BorderSize<int> frameExtents)
{
    auto frame = getWindowFrameFromExtents (frameExtents);
    auto size = getInitialSize (userArea, frame.thickness, frame.captionHeight);
    auto outer = frameExtents.addedTo (size);
    outer.setPosition (juce::jmax (userArea.getX(), userArea.getCentreX() - outer.getWidth() / 2),
                       juce::jmax (userArea.getY(), userArea.getCentreY() - outer.getHeight() / 2));
    return frameExtents.subtractedFrom (outer);
}

static juce::Rectangle<int> getUserArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return { 0, 0, MainComponent::defaultWidth, MainComponent::defaultHeight + 100 };
}

MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name,
                            juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons,
                            false)
{
    // Put on the desktop only once set up: on the desktop, each change of style
    // below would replace the native window, and the title bar's change shows
    // the window it replaces for a moment.
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), true);

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    // The window manager draws the frame and, on X11, gives its extents only once
    // the window is shown: until then the usual frame stands in, and the window is
    // fitted again when the real one is known.
    auto typical = getTypicalWindowFrame();
    auto size = getInitialSize (getUserArea(), typical.thickness, typical.captionHeight);
    centreWithSize (size.getWidth(), size.getHeight());
    addToDesktop();
    setVisible (true);

    if (! fitToRealFrame())
        startTimer (20);
}

bool MainWindow::fitToRealFrame()
{
    auto extents = getWindowFrameExtents (*this);

    if (! extents)
        return false;

    // Whatever size the window has meanwhile comes from the window manager
    // placing it (at times with a size it read before the first one was set),
    // not from the user: the fitted bounds apply regardless.
    if (! isFullScreen() && ! isMinimised())
        setBounds (getInitialBounds (getUserArea(), *extents));

    return true;
}

void MainWindow::timerCallback()
{
    // No window manager that says within five seconds: the usual frame stays.
    if (fitToRealFrame() || ++frameChecks >= 250)
        stopTimer();
}

MainWindow::~MainWindow()
{
    clearContentComponent();
}

void MainWindow::closeButtonPressed()
{
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    MainComponent::saveChangesThen ([] (bool goOn)
    {
        if (goOn)
            juce::JUCEApplication::quit();
    });
}

} // namespace Brevane
