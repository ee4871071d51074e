#include "MainComponent.h"

namespace Brevane
{

MainComponent::MainComponent()
{
    setSize (defaultWidth, defaultHeight);
}

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MainComponent::saveChangesThen (std::function<void (bool)> then)
{
    // With no project open there is nothing to save; the question is asked on a
    // later turn of the message loop, as it will be once projects can change.
    juce::MessageManager::callAsync ([then = std::move (then)] { if (then != nullptr) then (true); });
}

} // namespace Brevane
