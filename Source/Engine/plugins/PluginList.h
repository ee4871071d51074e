#pragma once

#include "Plugin.h"

namespace tracktion_engine
{

class Edit;
class SelectionManager;

/** The plugins of a track or of the master bus, following the PLUGIN children
    of its parent state in order, undo and redo included. Other children (clips)
    may sit between them: an index here counts PLUGIN children only. */
class PluginList  : private juce::ValueTree::Listener
{
public:
    explicit PluginList (Edit&);
    ~PluginList() override;

    /** Starts following the PLUGIN children of this state. */
    void initialise (const juce::ValueTree& parentState);

    /** Stops following the state (the owner left the edit); its plugins are detached. */
    void detach();

    //==============================================================================
    int size() const noexcept                                   { return plugins.size(); }
    Plugin* operator[] (int index) const noexcept               { return plugins[index].get(); }
    Plugin::Array getPlugins() const                            { return plugins; }
    int indexOf (const Plugin* p) const noexcept                { return plugins.indexOf (p); }
    bool contains (const Plugin* p) const noexcept              { return plugins.contains (p); }

    Plugin* const* begin() const noexcept                       { return plugins.begin(); }
    Plugin* const* end() const noexcept                         { return plugins.end(); }

    template <typename PluginType>
    PluginType* findFirstPluginOfType() const
    {
        for (auto* p : plugins)
            if (auto* t = dynamic_cast<PluginType*> (p))
                return t;

        return nullptr;
    }

    //==============================================================================
    /** The most plugins a list holds, the track's default plugins included. */
    int getMaximumNumberOfPlugins() const;
    bool canAddPlugin() const;

    /** Inserts a plugin made by the edit's PluginCache (undoable) before the plugin
        at that index; an index out of range appends. Refused (nullptr, no message)
        when the list is full, the list is detached, or the plugin's state already
        sits in a tree. Returns the plugin now in the list, which becomes the
        selection when a selection manager is given. */
    Plugin::Ptr insertPlugin (const Plugin::Ptr&, int index, SelectionManager*);

    /** The same with a PLUGIN state; the list's object for it comes from the cache. */
    Plugin::Ptr insertPlugin (const juce::ValueTree& pluginState, int index);

    Edit& edit;
    juce::ValueTree state;

private:
    Plugin::Array plugins;  // in PLUGIN child order

    int getTreeIndexForInsertion (int pluginIndex) const;
    void rebuild();
    void releasePlugin (Plugin&);

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    JUCE_DECLARE_NON_COPYABLE (PluginList)
};

} // namespace tracktion_engine
