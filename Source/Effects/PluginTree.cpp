/*
 * Supplies the rows of the effect list: the known plugins are copied, stripped of instruments and
 * sorted into folders, and a root group lists the built-in effects ahead of them. Each leaf
 * carries a plugin description and an xml type, the two things the edit's plugin cache is given to
 * make the plugin. A click travels from the row's view to its item, which takes the selection, and
 * a change of selection makes the surrounding dialog content refresh itself.
 */
#include "PluginTree.h"
#include "EffectDialogWindow.h"
#include "NoiseGatePlugin.h"

namespace Brevane
{

namespace
{
    struct BuiltIn { const char* name; const char* type; };

    // The order is both the display order and the number in each id, so the fourth entry becomes
    // "4_trkbuiltin"; inserting an entry renumbers those after it.
    const BuiltIn builtIns[] =
    {
        { "NoiseGate",            NoiseGatePlugin::xmlTypeName },
        { "4-Band Equaliser",     tracktion_engine::EqualiserPlugin::xmlTypeName },
        { "Reverb",               tracktion_engine::ReverbPlugin::xmlTypeName },
        { "Delay",                tracktion_engine::DelayPlugin::xmlTypeName },
        { "Chorus",               tracktion_engine::ChorusPlugin::xmlTypeName },
        { "Phaser",               tracktion_engine::PhaserPlugin::xmlTypeName },
        { "Compressor/Limiter",   tracktion_engine::CompressorPlugin::xmlTypeName },
        { "Pitch Shifter",        tracktion_engine::PitchShiftPlugin::xmlTypeName },
        { "Low/High-Pass Filter", tracktion_engine::LowPassPlugin::xmlTypeName },
    };

    void paintName (juce::Graphics& g, const juce::String& text, juce::Colour colour, int width, int height)
    {
        g.setColour (colour);
        g.setFont ((float) height * 0.8f);
        // Ends 4 pixels short of the right edge, so a long name ends in an ellipsis.
        g.drawText (text, 4, 0, juce::jmax (0, width - 8), height, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
std::unique_ptr<juce::KnownPluginList::PluginTree> createEffectPluginTree (tracktion_engine::Engine& engine)
{
    // getTypes() copies the list under the list's own lock.
    auto effects = engine.getPluginManager().knownPluginList.getTypes();

    // Only the copy loses its instruments; the engine's own list keeps them.
    effects.removeIf ([] (const juce::PluginDescription& d) { return d.isInstrument; });
    return juce::KnownPluginList::createTree (effects, juce::KnownPluginList::sortByCategory);
}

//==============================================================================
PluginTreeGroup::PluginTreeGroup (const juce::String& groupName)
    : name (groupName)
{
    setLinesDrawnForSubItems (false);
}

PluginTreeGroup::PluginTreeGroup (const juce::KnownPluginList::PluginTree& tree)
    : PluginTreeGroup (juce::String ("Plugins"))
{
    auto* builtInGroup = new PluginTreeGroup (TRANS("Builtin Plugins"));
    addSubItem (builtInGroup);

    int number = 1;

    // The "_trkbuiltin" ending makes the item's constructor set the "Built-in" format name.
    for (auto& b : builtIns)
        builtInGroup->addSubItem (new PluginTreeItem (juce::String (number++) + "_trkbuiltin",
                                                      juce::translate (b.name), b.type, false));

    populateFrom (tree);
}

// Works down the tree by calling itself for each folder, folders first and then the plugins of
// this level. It adds to what the group already holds, which is why the built-in group stays on
// top.
void PluginTreeGroup::populateFrom (const juce::KnownPluginList::PluginTree& tree)
{
    for (auto* folder : tree.subFolders)
    {
        // Looks one level deep: a folder holding nothing but empty folders still gets a row.
        if (folder->plugins.isEmpty() && folder->subFolders.isEmpty())
            continue;

        auto* group = new PluginTreeGroup (folder->folder);
        addSubItem (group);
        group->populateFrom (*folder);
    }

    for (auto& plugin : tree.plugins)
        addSubItem (new PluginTreeItem (plugin));
}

void PluginTreeGroup::paintItem (juce::Graphics& g, int width, int height)
{
    paintName (g, name, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::textColourId), width, height);
}

//==============================================================================
struct PluginTreeItem::ItemView  : public juce::Component
{
    explicit ItemView (PluginTreeItem& i) : item (i) {}

    // No hover state is kept: the mouse events just ask for a repaint, and paint() looks up where
    // the mouse is.
    void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
    void mouseMove (const juce::MouseEvent&) override   { repaint(); }
    void mouseExit (const juce::MouseEvent&) override   { repaint(); }
    void mouseDown (const juce::MouseEvent& e) override { item.itemClicked (e); }

    void paint (juce::Graphics& g) override
    {
        auto& lnf = juce::LookAndFeel::getDefaultLookAndFeel();
        auto colour = lnf.findColour (juce::PopupMenu::textColourId);

        if (isMouseOver())
            g.fillAll (hoverColour);

        // Comes after the hover fill, so the selection colour is painted over it.
        if (item.isSelected())
        {
            g.fillAll (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
            colour = lnf.findColour (juce::PopupMenu::highlightedTextColourId);
        }

        paintName (g, item.desc.name, colour, getWidth(), getHeight());
    }

    PluginTreeItem& item;
    const juce::Colour hoverColour { 0xffe5f3ff };
};

PluginTreeItem::PluginTreeItem (const juce::String& uniqueId, const juce::String& name, const juce::String& typeName, bool isSynth)
    : xmlType (typeName)
{
    desc.name = name;
    desc.fileOrIdentifier = uniqueId;
    desc.pluginFormatName = uniqueId.endsWith ("_trkbuiltin") ? "Built-in" : juce::String();
    desc.category = typeName;
    desc.isInstrument = isSynth;
}

// External plugins share one xml type; the description tells which plugin to load.
PluginTreeItem::PluginTreeItem (const juce::PluginDescription& d)
    : desc (d), xmlType (tracktion_engine::ExternalPlugin::xmlTypeName)
{
}

tracktion_engine::Plugin::Ptr PluginTreeItem::create (tracktion_engine::Edit& edit)
{
    return edit.getPluginCache().createNewPlugin (xmlType, desc);
}

std::unique_ptr<juce::Component> PluginTreeItem::createItemComponent()
{
    return std::make_unique<ItemView> (*this);
}

void PluginTreeItem::itemClicked (const juce::MouseEvent&)
{
    if (! canBeSelected())
        return;

    // Must be read before setSelected() changes it. The second argument there deselects the other
    // items first.
    const bool wasSelected = isSelected();
    setSelected (true, true);

    if (! wasSelected)
    {
        // Repaints the whole view, as the row that lost the selection changes colour as well as
        // this one.
        if (auto* view = getOwnerView())
            view->repaint();
    }
}

// Called for losing as well as gaining the selection, so a click that moves it can refresh the
// content twice.
void PluginTreeItem::itemSelectionChanged (bool)
{
    if (auto* view = getOwnerView())
        if (auto* content = view->findParentComponentOfClass<EffectDialogContent>())
            content->refresh();
}

} // namespace Brevane
