#include "ApplicationHelpers.h"
#include "Application.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "MainWindow.h"
#include "Platform/WindowOwnership.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace Brevane
{

ProjectManager& getProjectManager()
{
    return *Application::getApp().projectManager;
}

KettoraManager& getKettoraManager()
{
    return *Application::getApp().kettoraManager;
}

static Application* findApplication()
{
    return dynamic_cast<Application*> (juce::JUCEApplicationBase::getInstance());
}

MainWindow* getMainWindow()
{
    if (auto* app = findApplication())
        return app->mainWindow.get();

    return nullptr;
}

juce::Colour getPaletteColour (int index)
{
    if (auto* app = findApplication())
        if (app->lookAndFeel != nullptr)
            return app->lookAndFeel->getPaletteColour (index);

    return juce::Colours::transparentBlack;
}

namespace
{

bool isMinimised (juce::Component& window)
{
    auto* peer = window.getTopLevelComponent()->getPeer();
    return peer != nullptr && peer->isMinimised();
}

/** Runs a function once the window is back from being minimised, or another
    when the window goes first. One still waiting when the program quits is
    deleted with neither. */
class WhenRestored  : private juce::Timer,
                      private juce::DeletedAtShutdown
{
public:
    static void start (juce::Component& window, std::function<void()> restored, std::function<void()> gone)
    {
        new WhenRestored (window, std::move (restored), std::move (gone));
    }

private:
    WhenRestored (juce::Component& w, std::function<void()> r, std::function<void()> g)
        : window (&w), restored (std::move (r)), gone (std::move (g))
    {
        startTimer (100);
    }

    void timerCallback() override
    {
        if (window != nullptr && isMinimised (*window))
            return;

        std::unique_ptr<WhenRestored> deleter (this);
        stopTimer();
        (window != nullptr ? restored : gone)();
    }

    juce::Component::SafePointer<juce::Component> window;
    std::function<void()> restored, gone;
};

} // namespace

void runFileChooser (std::shared_ptr<juce::FileChooser> chooser, int flags,
                     std::function<void (const juce::FileChooser&)> callback)
{
    jassert (chooser != nullptr);

    // The window the chooser is opened from: a modal dialog when one is up, else the main window.
    juce::Component* owner = juce::Component::getCurrentlyModalComponent();

    if (owner == nullptr)
        owner = getMainWindow();

    // The callback holds the chooser, so it outlives its own dialog.
    chooser->launchAsync (flags, [chooser, flags, callback = std::move (callback),
                                  safeOwner = juce::Component::SafePointer<juce::Component> (owner)] (const juce::FileChooser& fc) mutable
    {
        // The framework ends a modal dialog that stops showing, and the window
        // manager hides the chooser with the window it belongs to: minimising
        // that window would cancel the chooser. It comes back with the window
        // instead; the answer is given once, when the user has made a choice.
        if (fc.getURLResults().isEmpty() && safeOwner != nullptr && isMinimised (*safeOwner))
        {
            auto answer = std::make_shared<std::function<void (const juce::FileChooser&)>> (std::move (callback));

            WhenRestored::start (*safeOwner,
                                 [chooser, flags, answer] { runFileChooser (chooser, flags, std::move (*answer)); },
                                 [chooser, answer] { if (*answer != nullptr) (*answer) (*chooser); });
            return;
        }

        if (callback != nullptr)
            callback (fc);
    });

    // Without a desktop file dialog JUCE shows its own, modal but in a window of
    // its own that the window manager knows nothing about: raising the owner
    // from its title bar could hide it and leave the program looking frozen.
    // The window manager is told whose dialog it is.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        if (owner != nullptr && owner != dialog)
            makeModalChildOf (*dialog, *owner);
}

void showBubbleMessage (juce::Component& target, const juce::String& text)
{
    static constexpr int bubbleTimeMs = 3000;
    static constexpr float fontHeight = 20.0f;

    auto* bubble = new juce::BubbleMessageComponent();

    // Inside the target's window rather than in a window of its own: where no
    // compositor draws the screen, a window's see-through corners show black.
    if (auto* window = target.getTopLevelComponent(); window->isOnDesktop())
        window->addChildComponent (bubble);
    else
        bubble->addToDesktop (0);

    juce::AttributedString attributed;
    attributed.append (text, juce::Font (fontHeight), target.getLookAndFeel().findColour (juce::Label::textColourId));

    // Lines are balanced to at most 256 pixels; the bubble deletes itself when its time is up.
    bubble->showAt (&target, attributed, bubbleTimeMs, true, true);
}

} // namespace Brevane
