#include "PluginWindow.h"

namespace Brevane
{

std::unique_ptr<juce::Component> PluginWindow::create (tracktion_engine::Plugin& plugin)
{
    if (auto* external = dynamic_cast<tracktion_engine::ExternalPlugin*> (&plugin))
        if (external->getAudioPluginInstance() == nullptr)
            return {};

    std::unique_ptr<PluginWindow> window;

    {
        // While the window is built (a plugin editor may take its time), clicks
        // elsewhere are swallowed without a beep or raising anything.
        struct Blocker  : public juce::Component
        {
            void inputAttemptWhenModal() override {}
        };

        Blocker blocker;
        blocker.enterModalState (false, nullptr, false);
        window = std::make_unique<PluginWindow> (plugin);
        blocker.exitModalState (0);
    }

    if (window->getEditor() == nullptr)
        return {};

    window->getEditor()->setVisible (true);
    window->getEditor()->toFront (true);
    window->setVisible (true);
    window->toFront (true);

    window->setBoundsConstrained (window->getBounds());

    return window;
}

PluginWindow::PluginWindow (tracktion_engine::Plugin& p)
    : juce::DocumentWindow (p.getName(), juce::Colours::white, juce::DocumentWindow::closeButton, true),
      plugin (p), windowState (*p.windowState)
{
    setUsingNativeTitleBar (true);

    getConstrainer()->setMinimumOnscreenAmounts (0x10000, 50, 30, 50);

    openedAt = juce::Time::getMillisecondCounter();
    auto position = lastPosition = windowState.lastWindowBounds.getPosition();
    setBounds (getBounds().withPosition (position));

    setResizeLimits (100, 50, 4000, 4000);
    setBoundsConstrained (getBounds().withPosition (position));

    recreateEditor();
}

PluginWindow::~PluginWindow()
{
    plugin.edit.flushPluginStateIfNeeded (plugin);
    setEditor (nullptr);
}

void PluginWindow::setEditor (std::unique_ptr<PluginEditor> newEditor)
{
    setConstrainer (nullptr);
    clearContentComponent();
    editor = std::move (newEditor);

    if (editor != nullptr)
        setContentNonOwned (editor.get(), true);

    const bool resizable = editor == nullptr || editor->allowWindowResizing();
    setResizable (resizable, false);

    if (editor != nullptr && editor->allowWindowResizing())
        setConstrainer (editor->getBoundsConstrainer());
}

void PluginWindow::recreateEditor()
{
    setEditor (nullptr);
    setEditor (createContentComp());
}

void PluginWindow::recreateEditorAsync()
{
    setEditor (nullptr);

    juce::Component::SafePointer<PluginWindow> safe (this);
    juce::Timer::callAfterDelay (50, [safe]
    {
        if (safe != nullptr)
            safe->recreateEditor();
    });
}

std::unique_ptr<PluginEditor> PluginWindow::createContentComp()
{
    if (auto* external = dynamic_cast<tracktion_engine::ExternalPlugin*> (&plugin))
        return std::make_unique<AudioProcessorEditorContentComp> (*external);

    return std::make_unique<BuiltinPluginEditor> (plugin);
}

void PluginWindow::moved()
{
    if (undoFramingShift())
        return;

    windowState.lastWindowBounds = getBounds();
    plugin.edit.pluginChanged (plugin);
}

bool PluginWindow::undoFramingShift()
{
    // While the window manager frames a new window, a place given to it may be
    // taken for its frame's, which would open the window lower (below its title
    // bar) each time it is shown: such a shift is undone while the framing
    // lasts (see below).
    auto* peer = getPeer();

    if (! settling || peer == nullptr)
        return false;

    auto frame = peer->getFrameSizeIfPresent();

    // The frame's size may arrive after the move it caused (a window manager may
    // say first that the frame is empty), with nothing to say so: look for it
    // until it is there.
    if (! hasFrame (frame))
    {
        if (! isTimerRunning())
        {
            frameWaitStart = juce::Time::getMillisecondCounter();
            startTimer (frameCheckIntervalMs);
        }

        return false;
    }

    stopTimer();
    const juce::Point<int> offset (frame->getLeft(), frame->getTop());

    if (! offset.isOrigin() && getPosition() == lastPosition + offset)
    {
        setTopLeftPosition (lastPosition);
        return true;
    }

    // Places the window passes on the way (a busy window manager may report
    // some, and may shift it again after it went back) end nothing: the framing
    // is over after the longest wait for a frame. A move of the user's is kept
    // meanwhile, unless it is exactly the framing's shift.
    if (juce::Time::getMillisecondCounter() - openedAt > (juce::uint32) frameWaitLimitMs)
        settling = false;

    return false;
}

bool PluginWindow::hasFrame (const juce::ComponentPeer::OptionalBorderSize& frame)
{
    return frame && ! (frame->getTopAndBottom() == 0 && frame->getLeftAndRight() == 0);
}

void PluginWindow::timerCallback()
{
    auto* peer = getPeer();

    if (peer != nullptr && hasFrame (peer->getFrameSizeIfPresent()))
        undoFramingShift();
    else if (juce::Time::getMillisecondCounter() - frameWaitStart > (juce::uint32) frameWaitLimitMs)
        stopTimer();
}

void PluginWindow::userTriedToCloseWindow()
{
    // Deletes this window when it is showing: nothing may follow.
    windowState.closeWindowExplicitly();
}

void PluginWindow::closeButtonPressed()
{
    userTriedToCloseWindow();
}

//==============================================================================
AudioProcessorEditorContentComp::AudioProcessorEditorContentComp (tracktion_engine::ExternalPlugin& p)
    : plugin (p)
{
    if (auto* instance = plugin.getAudioPluginInstance())
    {
        editor.reset (instance->createEditorIfNeeded());

        if (editor == nullptr)
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (*instance);

        addAndMakeVisible (*editor);
    }

    if (editor != nullptr)
        setSize (juce::jmax (8, editor->getWidth()), juce::jmax (8, editor->getHeight()));
    else
        setSize (8, 8);
}

AudioProcessorEditorContentComp::~AudioProcessorEditorContentComp()
{
    editor.reset();
}

void AudioProcessorEditorContentComp::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void AudioProcessorEditorContentComp::childBoundsChanged (juce::Component* child)
{
    if (editor == nullptr || child != editor.get())
        return;

    plugin.edit.pluginChanged (plugin);

    if (! allowWindowResizing())
        setSize (juce::jmax (8, editor->getWidth()), juce::jmax (8, editor->getHeight()));
}

juce::ComponentBoundsConstrainer* AudioProcessorEditorContentComp::getBoundsConstrainer()
{
    if (editor == nullptr || allowWindowResizing())
        return nullptr;

    return editor->getConstrainer();
}

} // namespace Brevane
