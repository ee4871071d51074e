#pragma once

#include "BuiltinPluginEditor.h"

namespace Brevane
{

/** The top-level window showing one plugin's editor: the built-in editor for
    the built-in effects, the plugin's own editor for an external plugin. The
    plugin's window state owns it and keeps its last position, so a window
    reopens where it was moved to. */
class PluginWindow  : public juce::DocumentWindow,
                      private juce::Timer
{
public:
    /** The window for the plugin, shown; empty for an external plugin that isn't
        loaded or when no content can be made. */
    static std::unique_ptr<juce::Component> create (tracktion_engine::Plugin&);

    explicit PluginWindow (tracktion_engine::Plugin&);
    ~PluginWindow() override;

    /** Replaces the content; an empty pointer only removes it. */
    void setEditor (std::unique_ptr<PluginEditor>);
    void recreateEditor();

    /** Removes the content now and builds a new one 50 ms later. */
    void recreateEditorAsync();

    std::unique_ptr<PluginEditor> createContentComp();

    PluginEditor* getEditor() const noexcept        { return editor.get(); }

    void userTriedToCloseWindow() override;
    float getDesktopScaleFactor() const override    { return 1.0f; }
    void moved() override;
    void closeButtonPressed() override;

    tracktion_engine::Plugin& plugin;
    tracktion_engine::PluginWindowState& windowState;

    /** How often, and for how long at most, a window placed before the window
        manager framed it looks for the frame to arrive. */
    static constexpr int frameCheckIntervalMs = 20, frameWaitLimitMs = 5000;

private:
    std::unique_ptr<PluginEditor> editor;
    juce::Point<int> lastPosition;
    bool settling = true;
    juce::uint32 frameWaitStart = 0, openedAt = 0;

    bool undoFramingShift();
    static bool hasFrame (const juce::ComponentPeer::OptionalBorderSize&);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (PluginWindow)
};

/** Hosts an external plugin's own editor, or JUCE's generic editor for a plugin
    without one, and follows its size. */
struct AudioProcessorEditorContentComp  : public PluginEditor
{
    explicit AudioProcessorEditorContentComp (tracktion_engine::ExternalPlugin&);
    ~AudioProcessorEditorContentComp() override;

    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    bool allowWindowResizing() override         { return false; }
    juce::ComponentBoundsConstrainer* getBoundsConstrainer() override;

    tracktion_engine::ExternalPlugin& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (AudioProcessorEditorContentComp)
};

} // namespace Brevane
