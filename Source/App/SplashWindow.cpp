/*
 * Shows one picture for a fixed time, then leaves the modal state. The timer does not start the
 * next step itself: the destructor calls onFinished, so it also runs when the window goes early.
 */
#include "SplashWindow.h"
#include "AssetManager.h"

namespace Brevane
{

SplashWindow::SplashWindow (const juce::String& title, std::function<void()> finished)
    : BrevaneDialogWindow (title, true, true),
      onFinished (std::move (finished))
{
    jassert (onFinished != nullptr);


    auto image = std::make_unique<juce::ImageComponent>();
    image->setImage (getImageAsset ("Splash.png"), juce::RectanglePlacement::centred);
    image->setSize (width, height);
    setContent (std::move (image));

    centreAroundComponent (nullptr, getWidth(), getHeight());
    setResizable (false, false);

    startTimer (displayTimeMs);
}

SplashWindow::~SplashWindow()
{
    stopTimer();

    if (onFinished != nullptr)
        onFinished();
}

void SplashWindow::timerCallback()
{
    // JUCE timers repeat, so this one is stopped at its first call.
    stopTimer();
    exitModalState (0);
}

} // namespace Brevane
