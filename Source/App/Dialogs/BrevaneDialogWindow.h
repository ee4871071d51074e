#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "App/ApplicationHelpers.h"

namespace Brevane
{

/** Holds a dialog's content and clips everything it draws, children included,
    to the dialog body's rounded outline: all four corners rounded without a
    title bar, only the bottom ones below a title bar. */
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

    static constexpr float cornerSize = 8.0f;

    void childrenChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    struct OutlineMask;

    std::unique_ptr<juce::Component> content;
    bool noTitleBar;
    std::unique_ptr<OutlineMask> mask;

    JUCE_DECLARE_NON_COPYABLE (ClippingComponent)
};

/** The base of every dialog: a transparent desktop window whose body, rounded
    corners and shadow the look-and-feel paints, with a drawn 50-pixel title bar
    carrying the title and a close button only. Escape acts as the close button,
    the window is not resizable and its size follows its content. */
class BrevaneDialogWindow  : public juce::DialogWindow
{
public:
    BrevaneDialogWindow (const juce::String& title, bool noTitleBar);
    ~BrevaneDialogWindow() override;

    /** The dialog owns the content from now on and takes its size (plus 16 in
        width, plus 66 in height with a title bar or 16 without). A null content
        is refused. */
    void setContent (std::unique_ptr<juce::Component> content);
    juce::Component* getContent() const noexcept        { return clipper->getContent(); }

    ClippingComponent& getClipper() const noexcept      { return *clipper; }

    /** Hides the window, which ends a modal state. */
    void closeButtonPressed() override;

    juce::BorderSize<int> getBorderThickness() override;
    void resized() override;

    static constexpr int titleBarHeight = 50;
    static constexpr int borderThickness = 8;

protected:
    /** Escape goes the same way as the close button, whatever the close button's
        state, so that subclasses which refuse to close also refuse Escape. */
    bool escapeKeyPressed() override;

private:
    std::unique_ptr<ClippingComponent> clipper;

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
