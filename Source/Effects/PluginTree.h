#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** The engine's known plugins that are not instruments, in folders by category.
    The list is copied under its lock first: the scanner may be changing it. */
std::unique_ptr<juce::KnownPluginList::PluginTree> createEffectPluginTree (tracktion_engine::Engine&);

/** A folder of the effect list. Built from a plugin tree it is the whole list's
    hidden root: first "Builtin Plugins" with the built-in effects, then the
    tree's folders and plugins. */
class PluginTreeGroup  : public juce::TreeViewItem
{
public:
    explicit PluginTreeGroup (const juce::String& name);
    explicit PluginTreeGroup (const juce::KnownPluginList::PluginTree&);

    void populateFrom (const juce::KnownPluginList::PluginTree&);

    bool mightContainSubItems() override            { return true; }
    juce::String getUniqueName() const override     { return name; }
    int getItemHeight() const override              { return 28; }
    void paintItem (juce::Graphics&, int width, int height) override;

    const juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE (PluginTreeGroup)
};

/** One effect of the list: a built-in type or an external plugin ("vst"). */
class PluginTreeItem  : public juce::TreeViewItem
{
public:
    PluginTreeItem (const juce::String& uniqueId, const juce::String& name, const juce::String& typeName, bool isSynth);
    explicit PluginTreeItem (const juce::PluginDescription&);

    /** A new plugin of this item's type, made by the edit's plugin cache; nullptr when it can't be made. */
    tracktion_engine::Plugin::Ptr create (tracktion_engine::Edit&);

    bool mightContainSubItems() override            { return false; }
    juce::String getUniqueName() const override     { return desc.createIdentifierString(); }
    int getItemHeight() const override              { return 28; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool isNowSelected) override;

    juce::PluginDescription desc;
    const juce::String xmlType;

    struct ItemView;

private:
    JUCE_DECLARE_NON_COPYABLE (PluginTreeItem)
};

} // namespace Brevane
