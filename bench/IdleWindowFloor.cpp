// The floor under the idle benchmark: a window of the program's size and kind
// (the framework's document window with the native title bar) and nothing in
// it. The framework wakes for it on its own, whatever the program does;
// bench/IdleCpuBenchmark.sh --floor measures it beside the program.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

class IdleWindowFloor  : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return "Idle Window Floor"; }
    const juce::String getApplicationVersion() override     { return "1.0"; }
    bool moreThanOneInstanceAllowed() override              { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::lightgrey,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (1280, 800);
        window->setVisible (true);
    }

    void shutdown() override                                { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

} // namespace

START_JUCE_APPLICATION (IdleWindowFloor)
