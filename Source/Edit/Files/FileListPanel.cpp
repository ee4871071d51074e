/*
 * Builds and places a sliding panel with a project's folder as a tree and an audio preview below
 * it. Opening a project points the background folder listing at its directory and starts the
 * preview's source history; closing stops the player and clears that history. Tab clicks and the
 * parent's moves or resizes all lead to updateSlide, which takes the target from getSlideBounds.
 * Listing, tree and preview depend on one another in that order, so they are built in it and
 * destroyed in reverse.
 */
#include "FileListPanel.h"
#include "App/ApplicationHelpers.h"
#include "App/AssetManager.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Project/Project.h"

namespace Brevane
{

namespace
{
    std::unique_ptr<juce::Drawable> imageAsset (const char* name)
    {
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (getImageAsset (name));
        return drawable;
    }

    const juce::Colour outlineColour (0xff0071bc);

    /** The palette of the look-and-feel the component draws with, which is the application's in the program. */
    juce::Colour paletteColour (juce::Component& c, int index)
    {
        if (auto* lf = dynamic_cast<BrevaneLookAndFeel*> (&c.getLookAndFeel()))
            return lf->getPaletteColour (index);

        return getPaletteColour (index);
    }
}

FileListPanel::FileListPanel()
{
    // The panel itself takes no clicks but its children do, so the margins around the tab and
    // frame let clicks through to what lies behind.
    setInterceptsMouseClicks (false, true);

    auto& projects = getProjectManager();
    projects.addListener (this);

    fileFilter = std::make_unique<MyFileFilter>();
    contentsList = std::make_unique<juce::DirectoryContentsList> (fileFilter.get(), directoryThread);

    tree = std::make_unique<MyFileTreeComponent> (*contentsList, *projects.getEngine());
    tree->setDragAndDropDescription ("XXX");
    tree->setItemHeight (26);
    tree->setColour (juce::TreeView::backgroundColourId, paletteColour (*this, 23));
    tree->setColour (juce::TreeView::linesColourId, juce::Colours::black);
    tree->setDefaultOpenness (true);
    addAndMakeVisible (*tree);

    tabButton = std::make_unique<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageFitted);
    tabButton->setButtonText ("File\nList");
    tabButton->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    {
        auto normal = imageAsset ("Icons/FileList_Expand_Normal.png");
        auto over = imageAsset ("Icons/FileList_Expand_Orver.png");
        auto down = imageAsset ("Icons/FileList_Expand_Down.png");
        auto normalOn = imageAsset ("Icons/FileList_Expand_NormalOn.png");
        auto overOn = imageAsset ("Icons/FileList_Expand_OrverOn.png");
        auto downOn = imageAsset ("Icons/FileList_Expand_DownOn.png");
        // setImages makes its own copies, so the local drawables may go at the end of this block.
        // The normal images also serve as the disabled ones.
        tabButton->setImages (normal.get(), over.get(), down.get(), normal.get(),
                              normalOn.get(), overOn.get(), downOn.get(), normalOn.get());
    }
    tabButton->setEdgeIndent (0);
    tabButton->setBounds (0, 0, 65, 60);
    tabButton->setClickingTogglesState (true);
    // The button keeps its own on/off state, which starts off to match expanded being false.
    tabButton->setToggleState (false, juce::dontSendNotification);
    tabButton->onClick = [this] { toggleExpanded(); };
    addAndMakeVisible (*tabButton);

    preview = std::make_unique<AudioFilePreviewComponent> (*tree, *projects.getEngine());
    addAndMakeVisible (*preview);

    directoryThread.startThread (juce::Thread::Priority::low);
    updateSlide();
}

FileListPanel::~FileListPanel()
{
    // Comes first because the project callbacks use the list, tree and preview that are destroyed
    // below.
    getProjectManager().removeListener (this);

    if (watchedParent != nullptr)
        watchedParent->removeComponentListener (this);

    // Passing false leaves the panel where it is instead of moving it to the animation's end
    // position.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);

    preview.reset();
    tabButton.reset();
    tree.reset();
    contentsList.reset();
    fileFilter.reset();
    directoryThread.stopThread (-1);     // a slow folder is waited for, never killed in the middle of a read
}

// A parent of 1000 x 800 gives x = 576, y = 230, w = 424 and h = 800 - 230 - 40 = 530. The jmin
// calls keep sizes from going negative: a parent of 400 x 200 gives a width of 400 and a height of
// 0.
juce::Rectangle<int> FileListPanel::getSlideBounds (int pw, int ph, bool isExpanded)
{
    const int w = juce::jmin (pw, 424);
    int x = pw - w;
    const int y = juce::jmin (ph, 230);
    const int h = (ph - y) - juce::jmin (ph - y, 40);

    // Of the full 424 pixels, 74 stay in view: the tab's margin of 9 and its width of 65. A change
    // to the tab's size in resized needs a matching change here.
    if (! isExpanded)
        x += 350;

    return { x, y, w, h };
}

void FileListPanel::updateSlide()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    const auto target = getSlideBounds (parent->getWidth(), parent->getHeight(), expanded);
    auto& desktop = juce::Desktop::getInstance();

    // The moving picture needs a screen to be drawn for; off screen the panel just goes there.
    if (! isShowing() || desktop.getDisplays().getPrimaryDisplay() == nullptr)
    {
        // An animation still running would carry the panel away from the bounds set next.
        desktop.getAnimator().cancelAnimation (this, false);
        setBounds (target);
        return;
    }

    // The true makes a snapshot move in the panel's place, so the tree need not paint itself for
    // each frame. The speeds 1.0 and 0.0 let the movement slow down to a stop.
    desktop.getAnimator().animateComponent (this, target, 1.0f, slideDurationMs, true, 1.0, 0.0);
}

void FileListPanel::toggleExpanded()
{
    expanded = ! expanded;
    updateSlide();
}

void FileListPanel::projectOpened (ProjectManager&, Project& project)
{
    // The two flags ask for both folders and files.
    contentsList->setDirectory (project.getFile().getParentDirectory(), true, true);
    tree->refresh();
    preview->sourceHistory.watch (project.getEdit());
}

void FileListPanel::projectAboutToClose (ProjectManager&)
{
    preview->player.stop();
    // The history holds a shared pointer to the edit, which could otherwise keep it alive after
    // the project has closed.
    preview->sourceHistory.watch (nullptr);
}

void FileListPanel::parentHierarchyChanged()
{
    auto* parent = getParentComponent();

    // This is also called when something changes further up the hierarchy, so the listener moves
    // only when the direct parent is a different one.
    if (parent != nullptr && parent != watchedParent)
    {
        if (watchedParent != nullptr)
            watchedParent->removeComponentListener (this);

        watchedParent = parent;
        watchedParent->addComponentListener (this);
    }
}

// Starts at the tab's right edge, so the tab must have its bounds before this is asked. In a panel
// of 424 x 530 the tab ends at 74 and the frame is 350 x 512 at (74, 9).
juce::Rectangle<int> FileListPanel::getContentFrame() const
{
    const int x = tabButton->getRight();
    const int y = juce::jmin (getHeight(), 9);
    return { x, y, juce::jmax (0, getWidth() - x), juce::jmax (0, getHeight() - 18) };
}

void FileListPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int tabX = juce::jmin (w, 9), tabY = juce::jmin (h, 9);
    tabButton->setVisible (true);
    tabButton->setBounds (tabX, tabY, juce::jmax (0, juce::jmin (w - tabX, 65)), 60);

    // In that same panel 348 x 510 remain inside the outline: the preview takes the lowest 106,
    // one row is kept for the line above it, and the tree gets the other 403 less 20 on each side,
    // so 308 x 363.
    auto inner = getContentFrame().reduced (1);
    preview->setBounds (inner.removeFromBottom (juce::jmin (inner.getHeight(), 106)));
    inner.removeFromBottom (1);
    tree->setBounds (inner.reduced (20));
}

void FileListPanel::paint (juce::Graphics& g)
{
    const juce::DropShadow shadow (juce::Colour (0xffa0a0a0), 9, {});
    const auto frame = getContentFrame();
    // Both shadows are drawn before the fill, which then covers the part of them that falls inside
    // the frame.
    shadow.drawForRectangle (g, tabButton->getBounds().expanded (1));
    shadow.drawForRectangle (g, frame.expanded (1));

    g.setColour (paletteColour (*this, 23));
    g.fillRect (frame);

    g.setColour (outlineColour);
    g.drawRect (frame, 1);
    // The upper edge lands in the row that resized leaves free between tree and preview; the other
    // three edges coincide with the frame's outline.
    g.drawRect (preview->getBounds().expanded (1), 1);
}

} // namespace Brevane
