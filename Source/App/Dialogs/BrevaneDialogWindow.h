#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "App/ApplicationHelpers.h"
#include "Platform/CompositorState.h"

namespace Brevane
{

/** The see-through band a dialog keeps around its body for a soft shadow. It
    exists only while a compositing manager draws the screen: without one the
    display shows it black, and the window is the body alone, square and opaque.
    The native window stays semi-transparent either way, so a change needs new
    bounds and painting only; a new native window would end a modal state. */
class ShadowMargin  : private CompositorState::Listener
{
public:
    /** Follows the display's state; onChange gets the margin before a change. */
    explicit ShadowMargin (std::function<void (int oldMargin)> onChange);
    ~ShadowMargin() override;

    /** Follows that state from now on, changing at once if it differs. */
    void setCompositorState (std::shared_ptr<CompositorState>);

    int get() const noexcept        { return margin; }

    static constexpr int width = 8;

private:
    void compositorChanged (CompositorState&) override;
    static int marginFor (const CompositorState&);

    std::function<void (int)> onChange;
    std::shared_ptr<CompositorState> state;
    int margin = 0;

    JUCE_DECLARE_NON_COPYABLE (ShadowMargin)
};

/** Holds a dialog's content and clips everything it draws, children included,
    to the dialog body's rounded outline: all four corners rounded without a
    title bar, only the bottom ones below a title bar. Square when the dialog
    has no shadow margin to round them into. */
class ClippingComponent  : public juce::Component
{
public:
    explicit ClippingComponent (bool noTitleBar);
    ~ClippingComponent() override;

    /** Takes ownership of the content (deleting any previous one), shows it and
        takes its size. */
    void setContent (std::unique_ptr<juce::Component> newContent);
    juce::Component* getContent() const noexcept    { return content.get(); }

    /** The outline the content is clipped to, in this component's coordinates. */
    juce::Path getClipOutline() const;

    void setRoundedCorners (bool shouldBeRounded);

    static constexpr float cornerSize = 8.0f;

    void childrenChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    struct OutlineMask;

    std::unique_ptr<juce::Component> content;
    bool noTitleBar;
    bool rounded = true;
    std::unique_ptr<OutlineMask> mask;

    JUCE_DECLARE_NON_COPYABLE (ClippingComponent)
};

/** The base of every dialog: a transparent desktop window whose body, rounded
    corners and shadow the look-and-feel paints, with a drawn 50-pixel title bar
    carrying the title and a close button only. Escape acts as the close button,
    the window is not resizable and its size follows its content. Without a
    compositor the window is the title bar and content alone (see ShadowMargin);
    it grows or shrinks around them, which stay in place, when one comes or goes. */
class BrevaneDialogWindow  : public juce::DialogWindow
{
public:
    BrevaneDialogWindow (const juce::String& title, bool noTitleBar, bool alwaysOnTop = false);
    ~BrevaneDialogWindow() override;

    /** The dialog owns the content from now on and takes its size (plus twice
        the shadow margin each way, plus 50 in height with a title bar). A null
        content is refused. */
    void setContent (std::unique_ptr<juce::Component> content);
    juce::Component* getContent() const noexcept        { return clipper->getContent(); }

    ClippingComponent& getClipper() const noexcept      { return *clipper; }

    /** The display's state by default. */
    void setCompositorState (std::shared_ptr<CompositorState> state)    { shadowMargin.setCompositorState (std::move (state)); }

    /** 8 while a compositor shows the shadow, 0 otherwise. */
    int getShadowMargin() const noexcept                { return shadowMargin.get(); }

    /** Hides the window, which ends a modal state. */
    void closeButtonPressed() override;

    juce::BorderSize<int> getBorderThickness() override;
    void resized() override;

    static constexpr int titleBarHeight = 50;

protected:
    /** Escape goes the same way as the close button, whatever the close button's
        state, so that subclasses which refuse to close also refuse Escape. */
    bool escapeKeyPressed() override;

private:
    void shadowMarginChanged (int oldMargin);

    std::unique_ptr<ClippingComponent> clipper;
    ShadowMargin shadowMargin { [this] (int oldMargin) { shadowMarginChanged (oldMargin); } };

    JUCE_DECLARE_NON_COPYABLE (BrevaneDialogWindow)
};

/** Shows the content in a new modal dialog centred on the active window (or
    the main window), which deletes itself when dismissed. The returned pointer
    is valid until then. */
BrevaneDialogWindow* showModalDialog (const juce::String& title, std::unique_ptr<juce::Component> content);

/** What a file picker hands back to its caller: a value of the caller's and
    the chooser whose result the caller reads. */
template <typename Value>
struct FileChooserRequest
{
    Value value {};
    std::shared_ptr<juce::FileChooser> chooser;
};

/** Runs the request's chooser to open one file and then calls back with the
    request's value, whether or not a file was chosen. */
template <typename Value>
void chooseFileToOpen (std::shared_ptr<FileChooserRequest<Value>> request,
                       std::function<void (const Value&)> callback)
{
    runFileChooser (request->chooser,
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    [request, callback = std::move (callback)] (const juce::FileChooser&)
                    {
                        if (callback != nullptr)
                            callback (request->value);
                    });
}

} // namespace Brevane
