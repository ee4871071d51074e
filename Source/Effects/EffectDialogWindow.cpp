/*
 * Shows a track's plugins in numbered slots beside a tree of available effects, and adds, opens
 * and removes them. A slot holds no plugin of its own: the slot number is stored as a property in
 * the plugin's state, and the slot searches the track for it whenever it needs the plugin. Edits
 * go to the track's plugin list, and both they and changes of the track's state lead to refresh(),
 * which updates the slots at once and again asynchronously. Hiding the window closes the plugin
 * windows opened from the slots.
 */
#include "EffectDialogWindow.h"
#include "App/AssetManager.h"

namespace Brevane
{

namespace
{
    // Ties a plugin to its slot. States written under another name would no longer be matched to a
    // slot.
    const juce::Identifier effectRackIndex ("effectRackIndex");

    // Shrinks by at most half the size, so the result stays within the original: with an amount of
    // 4, a rectangle 6 high loses 3 on each side and ends at height 0.
    juce::Rectangle<int> reduced (juce::Rectangle<int> r, int amount)
    {
        return r.reduced (juce::jmin (amount, r.getWidth() / 2), juce::jmin (amount, r.getHeight() / 2));
    }
}

// The order of the children is kept, because positions in this array are used as positions in the
// track's plugin list.
juce::Array<juce::ValueTree> getPluginStates (const juce::ValueTree& v)
{
    juce::Array<juce::ValueTree> states;

    for (auto child : v)
        if (child.hasType (tracktion_engine::IDs::PLUGIN))
            states.add (child);

    return states;
}

//==============================================================================
EffectDialogContent::EffectDialogContent (tracktion_engine::AudioTrack& t)
    : track (t)
{
    // Registered on the track's own tree object, which can outlive this component, so the
    // destructor has to remove it.
    track.state.addListener (this);

    rackLabel.setText (TRANS("Effects applied to the track"), juce::dontSendNotification);
    rackLabel.setColour (juce::Label::textColourId, juce::Colour (0xffa3a3a3));
    addAndMakeVisible (rackLabel);

    rackViewport.setViewedComponent (&rack, false);
    addAndMakeVisible (rackViewport);

    listLabel.setText (TRANS("List of available effects"), juce::dontSendNotification);
    listLabel.setColour (juce::Label::textColourId, juce::Colour (0xffa3a3a3));
    addAndMakeVisible (listLabel);

    if (auto tree = createEffectPluginTree (track.edit.engine))
        rootItem = std::make_unique<PluginTreeGroup> (*tree);

    // The view merely points at the root item; rootItem owns it. It may be null when no tree could
    // be created.
    treeView.setRootItem (rootItem.get());
    treeView.setRootItemVisible (false);
    treeView.setColour (juce::TreeView::backgroundColourId, juce::Colour (0xffececec));
    addAndMakeVisible (treeView);

    // The root itself is hidden, so its first group is opened to show some effects from the start.
    if (rootItem != nullptr && rootItem->getNumSubItems() > 0)
        rootItem->getSubItem (0)->setOpen (true);

    pluginButton.setButtonText (TRANS("Plugin"));
    pluginButton.onClick = [this] { showPluginListDialog(); };
    addAndMakeVisible (pluginButton);

    rack.updateSlots();
}

EffectDialogContent::~EffectDialogContent()
{
    // The pending update and the listener go first, so that neither can call into a half-destroyed
    // object. The view then lets go of the root item before that item is deleted.
    cancelPendingUpdate();
    track.state.removeListener (this);
    treeView.setRootItem (nullptr);
    rackViewport.setViewedComponent (nullptr, false);
}

// Finds where a plugin for this slot belongs so that slots stay in ascending order, ahead of
// plugins that have no slot. With plugins in slots 0 and 3 followed by one without a slot, slot 2
// gives index 1 and slot 5 gives index 2. A track without plugins gives 0.
int EffectDialogContent::getInsertIndex (const juce::ValueTree& trackState, int slot)
{
    auto states = getPluginStates (trackState);

    for (int i = 0; i < states.size(); ++i)
    {
        auto& v = states.getReference (i);
        auto index = v.hasProperty (effectRackIndex) ? (int) v[effectRackIndex] : -1;

        if (index < 0 || index >= slot)
            return i;
    }

    return states.size();
}

void EffectDialogContent::refresh()
{
    // Updated twice on purpose: now for a prompt display, and later because the plugin list may
    // not have caught up with the tree yet. Several triggers before the message loop runs collapse
    // into one late update.
    rack.updateSlots();
    triggerAsyncUpdate();
}

void EffectDialogContent::handleAsyncUpdate()
{
    rack.updateSlots();
    repaint();
}

void EffectDialogContent::valueTreeChanged()
{
    refresh();
}

void EffectDialogContent::closeAllPluginWindows()
{
    for (auto* slot : rack.slots)
        slot->closePluginWindow();
}

void EffectDialogContent::rebuildPluginTree()
{
    // Saved as XML before the items go, since the new tree consists of new objects. The view must
    // drop the old root before reset() deletes it.
    auto openness = treeView.getOpennessState (true);
    treeView.setRootItem (nullptr);
    rootItem.reset();

    if (auto tree = createEffectPluginTree (track.edit.engine))
        rootItem = std::make_unique<PluginTreeGroup> (*tree);

    treeView.setRootItem (rootItem.get());

    // Null when there was no root item to describe. The true restores the selection as well.
    if (openness != nullptr)
        treeView.restoreOpennessState (*openness, true);

    triggerAsyncUpdate();
}

void EffectDialogContent::showPluginListDialog()
{
    auto& manager = track.edit.engine.getPluginManager();
    // The scanner notes the plugin it is testing in this file, so one that crashes the program can
    // be recognised on the next scan.
    auto deadMansPedal = track.edit.engine.getTemporaryFileManager().getTempDirectory().getChildFile ("PluginScanDeadMansPedal");

    auto list = std::make_unique<juce::PluginListComponent> (manager.pluginFormatManager, manager.knownPluginList,
                                                             deadMansPedal, tracktion_engine::ApplicationSettings::getInstance());
    list->setSize (800, 600);

    juce::DialogWindow::LaunchOptions options;
    // The dialog takes over the list component and deletes it when it closes.
    options.content.setOwned (list.release());
    options.dialogTitle = TRANS("Plugin");
    options.dialogBackgroundColour = juce::Colours::black;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = true;

    if (auto* dialog = options.launchAsync())
    {
        // The dialog runs asynchronously and this component may be gone by the time it closes, so
        // the callback holds a pointer that turns null. The tree is rebuilt then because the list
        // of known plugins may have changed.
        juce::Component::SafePointer<EffectDialogContent> safe (this);
        juce::ModalComponentManager::getInstance()->attachCallback (dialog, juce::ModalCallbackFunction::create ([safe] (int)
        {
            if (safe != nullptr)
                safe->rebuildPluginTree();
        }));
    }
}

void EffectDialogContent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffc9c9c9));
    // Drawn one pixel outside the tree view, in the margin that resized() leaves around it; the
    // view would cover a frame inside its own bounds.
    g.drawRect (treeView.getBounds().expanded (1), 1);
}

void EffectDialogContent::resized()
{
    // Margins are 30 at the sides and bottom and 16 at the top. A width of 660 leaves 600, split
    // into 360 for the rack and 240 for the list, before each part is inset by 4.
    auto area = juce::Rectangle<int> (30, 16, juce::jmax (0, getWidth() - 60), juce::jmax (0, getHeight() - 46));
    auto left = area.removeFromLeft ((int) (0.6 * area.getWidth()));
    auto right = area;
    left = reduced (left, 4);
    right = reduced (right, 4);

    rackLabel.setBounds (left.removeFromTop (juce::jmin (28, left.getHeight())));
    rackViewport.setBounds (reduced (left, 4));
    // The rack has its full height whatever the viewport shows, which is what makes it scroll. The
    // 12 pixels leave room for the scroll bar.
    rack.setSize (juce::jmax (0, rackViewport.getWidth() - 12), rack.numSlots * 32);

    listLabel.setBounds (right.removeFromTop (juce::jmin (28, right.getHeight())));
    // The button is cut from the bottom first, and the tree view takes what remains.
    pluginButton.setBounds (reduced (right.removeFromBottom (juce::jmin (40, right.getHeight())), 4));
    treeView.setBounds (reduced (right, 4));

    for (auto* label : { &rackLabel, &listLabel })
        label->setFont (juce::Font ((float) label->getHeight() * 0.8f, juce::Font::plain));
}

//==============================================================================
EffectDialogContent::EffctRackStackComponent::EffctRackStackComponent (EffectDialogContent& owner)
{
    // A slot looks up its plugin through owner.track while being constructed, so the owner's track
    // reference must be initialised before the rack.
    for (int i = 0; i < numSlots; ++i)
        addAndMakeVisible (slots.add (new EffectRackComponent (i, owner)));
}

void EffectDialogContent::EffctRackStackComponent::updateSlots()
{
    for (auto* slot : slots)
        slot->updateContent();
}

void EffectDialogContent::EffctRackStackComponent::resized()
{
    int y = 0;

    for (auto* slot : slots)
    {
        // A slot that reaches past the bottom is cut to the remaining height, and those after it
        // get height 0.
        slot->setBounds (0, y, getWidth(), juce::jlimit (0, 32, getHeight() - y));
        y += 32;
    }
}

//==============================================================================
EffectDialogContent::EffectRackComponent::EffectRackComponent (int slotNumber, EffectDialogContent& content)
    : slot (slotNumber), owner (content)
{
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xffd3d3d3));
    nameLabel.onClick = [this] { showPluginWindow(); };
    addAndMakeVisible (nameLabel);

    addButton.setName ("@rectangle@default");
    addButton.setShowText (false);
    addButton.setShowIcon (true);
    addButton.setImages (getImageAsset ("Icons/Effect_Add.png"));
    addButton.onClick = [this] { addSelectedPlugin(); };
    addAndMakeVisible (addButton);

    removeButton.setName ("@rectangle@light");
    removeButton.setShowText (false);
    removeButton.setShowIcon (true);
    removeButton.setImages (getImageAsset ("Icons/Common_Delete.png"));
    removeButton.onClick = [this] { removePlugin(); };
    addAndMakeVisible (removeButton);

    updateContent();
}

EffectDialogContent::EffectRackComponent::~EffectRackComponent()
{
    // The lookup goes through the owner's track, so the track must still exist when the slots are
    // destroyed.
    closePluginWindow();
}

int EffectDialogContent::EffectRackComponent::findPluginIndex() const
{
    return EffectDialogContent::findPluginIndex (owner.track.state, slot);
}

int EffectDialogContent::findPluginIndex (const juce::ValueTree& trackState, int slot)
{
    auto states = getPluginStates (trackState);

    for (int i = 0; i < states.size(); ++i)
    {
        auto& v = states.getReference (i);

        // The property test is needed because a missing property converts to 0, which would make a
        // plugin without a slot appear in slot 0. If two plugins carry the same number, the first
        // one wins.
        if (v.hasProperty (effectRackIndex) && (int) v[effectRackIndex] == slot)
            return i;
    }

    return -1;
}

tracktion_engine::Plugin* EffectDialogContent::EffectRackComponent::getPlugin() const
{
    auto index = findPluginIndex();
    auto* list = owner.track.pluginList;

    // Covers an empty slot, where the index is -1, and a list that is still shorter than the tree.
    if (list == nullptr || ! juce::isPositiveAndBelow (index, list->size()))
        return nullptr;

    // While a change of the tree is still on its way to the list, the list may
    // hold another plugin at that place.
    auto* plugin = (*list)[index];
    return plugin != nullptr && plugin->state.hasProperty (effectRackIndex)
             && (int) plugin->state[effectRackIndex] == slot ? plugin : nullptr;
}

void EffectDialogContent::EffectRackComponent::updateContent()
{
    auto* plugin = getPlugin();
    nameLabel.setText (plugin != nullptr ? plugin->getName() : TRANS("(empty)"), juce::dontSendNotification);
    // A slot takes one plugin: adding is possible while it is empty, removing while it is filled.
    addButton.setEnabled (plugin == nullptr);
    removeButton.setEnabled (plugin != nullptr);
}

void EffectDialogContent::EffectRackComponent::addSelectedPlugin()
{
    // The cast gives null when nothing is selected or the selected item is a group, and the click
    // then just refreshes the display.
    if (auto* item = dynamic_cast<PluginTreeItem*> (owner.treeView.getSelectedItem (0)))
    {
        auto plugin = item->create (owner.track.edit);

        if (plugin != nullptr)
        {
            // Set before the insertion, so that the listeners it triggers already find the plugin
            // in its slot. The null undo manager keeps this change out of the undo history.
            plugin->state.setProperty (effectRackIndex, slot, nullptr);

            // This filter starts as a high-pass at 100 Hz instead of with its own defaults.
            if (auto* filter = dynamic_cast<tracktion_engine::LowPassPlugin*> (plugin.get()))
            {
                filter->frequency->setParameter (100.0f, juce::dontSendNotification);
                filter->mode = "highpass";
            }
        }

        // The new plugin is not in the track yet, so the index counts the existing plugins and can
        // go straight to insertPlugin().
        auto index = owner.getInsertIndex (slot);

        if (plugin != nullptr && owner.track.pluginList != nullptr)
            owner.track.pluginList->insertPlugin (plugin, index, nullptr);
    }

    owner.refresh();
}

void EffectDialogContent::EffectRackComponent::removePlugin()
{
    // The pointer isn't used after this call. The refresh that follows looks the slot up again and
    // shows it as empty.
    if (auto* plugin = getPlugin())
        plugin->deleteFromParent();

    owner.refresh();
}

void EffectDialogContent::EffectRackComponent::showPluginWindow()
{
    if (auto* plugin = getPlugin())
        if (plugin->windowState != nullptr)
            plugin->windowState->showWindowExplicitly();
}

void EffectDialogContent::EffectRackComponent::closePluginWindow()
{
    if (auto* plugin = getPlugin())
    {
        // Does no harm when no window is open. The remembered bounds are cleared together with the
        // window, so a later opening starts without them.
        if (auto* state = plugin->windowState.get())
        {
            state->lastWindowBounds = {};
            state->pluginWindow.reset();
            state->stopTimer();
        }
    }
}

void EffectDialogContent::EffectRackComponent::resized()
{
    auto w = getWidth(), h = getHeight();
    // The two buttons take a square of the row's height each at the right end. In a row of 300 by
    // 32 the name gets 234 by 28, and the buttons are 28 wide in cells starting at 236 and 268.
    nameLabel.setBounds (0, 2, juce::jmax (0, juce::jmin (w, w - 2 * h) - 2), juce::jmax (0, h - 4));
    auto x = juce::jmax (0, w - 2 * h);
    addButton.setBounds (reduced ({ x, 0, h, h }, 2));
    removeButton.setBounds (reduced ({ x + h, 0, h, h }, 2));
    nameLabel.setFont (juce::Font ((float) nameLabel.getHeight() * 0.6f, juce::Font::plain));
    updateContent();
    repaint();
}

//==============================================================================
EffectDialogWindow::EffectDialogWindow (tracktion_engine::AudioTrack& track)
    : BrevaneDialogWindow (TRANS("Effect") + " - " + track.getName(), false)
{
    // The content gets its size before it is handed over, and the limits below are worked out from
    // the window that results.
    auto content = std::make_unique<EffectDialogContent> (track);
    content->setSize (contentWidth, contentHeight);
    setContent (std::move (content));

    setResizable (true, false);
    // Window size minus content size is what the frame adds, so at the minimum the content still
    // has contentWidth by contentHeight. The jmax keeps the upper limit from falling below the
    // lower one.
    auto minWidth = getWidth() - getContent()->getWidth() + contentWidth;
    auto minHeight = getHeight() - getContent()->getHeight() + contentHeight;
    setResizeLimits (minWidth, minHeight, juce::jmax (minWidth, 8192), juce::jmax (minHeight, 8192));
}

EffectDialogContent& EffectDialogWindow::getEffectContent() const
{
    // The static cast relies on the constructor having set this type of content. The pointer is
    // dereferenced, so callers must know that content is present.
    return *static_cast<EffectDialogContent*> (getContent());
}

void EffectDialogWindow::visibilityChanged()
{
    BrevaneDialogWindow::visibilityChanged();

    // Plugin windows are separate from this one and would stay open when it is hidden. The null
    // test guards the dereference in getEffectContent().
    if (! isVisible() && getContent() != nullptr)
        getEffectContent().closeAllPluginWindows();
}

} // namespace Brevane
