#pragma once

#include "App/Dialogs/BrevaneDialogWindow.h"
#include "App/Widgets/IconTextButton.h"
#include "PluginTree.h"

namespace Brevane
{

/** The six effect slots of one track beside the list of available effects.

    A rack effect is an ordinary plugin of the track whose state carries its
    slot in "effectRackIndex" (0 … 5); plugins without it (the track's own, the
    automatic pass's noise gate) are not shown and never touched. The view
    follows the track's state, so undo and loading show at once. */
class EffectDialogContent  : public juce::Component,
                             private juce::AsyncUpdater,
                             private tracktion_engine::ValueTreeAllEventListener
{
public:
    explicit EffectDialogContent (tracktion_engine::AudioTrack&);
    ~EffectDialogContent() override;

    /** The plugin-list index where a new effect of that slot goes: before the
        first plugin without a slot or with a slot not lower; else at the end. */
    int getInsertIndex (int slot) const                 { return getInsertIndex (track.state, slot); }
    static int getInsertIndex (const juce::ValueTree& trackState, int slot);

    /** The index among the track's plugins of the first one in that slot, or -1. */
    static int findPluginIndex (const juce::ValueTree& trackState, int slot);

    /** Refreshes the slots now and repaints soon. */
    void refresh();

    void rebuildPluginTree();
    void showPluginListDialog();

    /** Closes the windows of every rack effect, forgetting where they were. */
    void closeAllPluginWindows();

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    class EffectRackComponent  : public juce::Component
    {
    public:
        EffectRackComponent (int slot, EffectDialogContent&);
        ~EffectRackComponent() override;

        /** The slot's plugin's index in the track's plugin list, or -1. */
        int findPluginIndex() const;
        tracktion_engine::Plugin* getPlugin() const;

        void updateContent();
        void addSelectedPlugin();
        void removePlugin();
        void showPluginWindow();
        void closePluginWindow();

        void resized() override;

        struct ClickableLabel  : public juce::Label
        {
            void mouseDown (const juce::MouseEvent&) override   { if (onClick != nullptr) onClick(); }
            std::function<void()> onClick;
        };

        ClickableLabel nameLabel;
        IconTextButton addButton { "+" }, removeButton { "-" };
        const int slot;

    private:
        EffectDialogContent& owner;

        JUCE_DECLARE_NON_COPYABLE (EffectRackComponent)
    };

    class EffctRackStackComponent  : public juce::Component
    {
    public:
        explicit EffctRackStackComponent (EffectDialogContent&);

        void updateSlots();
        void resized() override;

        const int numSlots = 6;
        juce::OwnedArray<EffectRackComponent> slots;
    };

    // First: the slots read it while they are built.
    tracktion_engine::AudioTrack& track;

    juce::Label rackLabel, listLabel;
    EffctRackStackComponent rack { *this };
    juce::Viewport rackViewport;
    juce::TreeView treeView;
    std::unique_ptr<PluginTreeGroup> rootItem;
    juce::TextButton pluginButton;

private:
    void handleAsyncUpdate() override;
    void valueTreeChanged() override;

    JUCE_DECLARE_NON_COPYABLE (EffectDialogContent)
};

/** The non-modal window of a track's effect rack; closing only hides it, and
    hiding closes the rack's plugin windows. */
class EffectDialogWindow  : public BrevaneDialogWindow
{
public:
    explicit EffectDialogWindow (tracktion_engine::AudioTrack&);

    EffectDialogContent& getEffectContent() const;

    void visibilityChanged() override;

    static constexpr int contentWidth = 588, contentHeight = 364;
};

/** The "PLUGIN" children of a tree, in order. */
juce::Array<juce::ValueTree> getPluginStates (const juce::ValueTree&);

} // namespace Brevane
