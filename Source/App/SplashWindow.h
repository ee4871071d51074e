#pragma once

#include "App/Dialogs/BrevaneDialogWindow.h"

namespace Brevane
{

/** The start-up picture, shown modally for two seconds; when it goes,
    onFinished builds the main window. */
class SplashWindow  : public BrevaneDialogWindow,
                      private juce::Timer
{
public:
    SplashWindow (const juce::String& title, std::function<void()> onFinished);
    ~SplashWindow() override;

    static constexpr int displayTimeMs = 2000;
    static constexpr int width = 520, height = 320;

private:
    void timerCallback() override;

    std::function<void()> onFinished;

    JUCE_DECLARE_NON_COPYABLE (SplashWindow)
};

} // namespace Brevane
