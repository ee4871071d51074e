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

MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name,
                            juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), true);

    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    juce::Rectangle<int> userArea (0, 0, MainComponent::defaultWidth, MainComponent::defaultHeight + 100);

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userArea = display->userArea;

    auto size = getInitialSize (userArea, getFrameThickness(), getTitleBarHeight() - getFrameThickness());
    centreWithSize (size.getWidth(), size.getHeight());
    setVisible (true);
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
