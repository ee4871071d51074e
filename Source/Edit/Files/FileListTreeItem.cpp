#include "FileListTreeItem.h"
#include "FileTreeComponent.h"
#include "Platform/ShellFileIcon.h"

namespace Brevane
{

/** Asks a folder that is still being scanned for the target again, from a
    timer: the message thread must not wait for the scan. */
class FileListTreeItem::PendingSelection  : private juce::Timer
{
public:
    PendingSelection (FileListTreeItem& i, const juce::File& t)
        : item (i), target (t)
    {
        startTimer (10);
    }

    ~PendingSelection() override
    {
        stopTimer();
    }

private:
    static constexpr int maxAttempts = 499;

    FileListTreeItem& item;
    const juce::File target;
    int attempts = 0;

    void timerCallback() override
    {
        if (item.trySelect (target) != SelectResult::stillListing || ++attempts >= maxAttempts)
            item.pendingSelection.reset();      // deletes this: nothing may follow
    }

    JUCE_DECLARE_NON_COPYABLE (PendingSelection)
};

//==============================================================================
FileListTreeItem::FileListTreeItem (FileTreeComponent& treeComp, juce::DirectoryContentsList* parentContents,
                                    int indexInContents, const juce::File& f, juce::TimeSliceThread& t)
    : file (f),
      owner (treeComp),
      parentContentsList (parentContents),
      subContentsList (nullptr, false),
      thread (t)
{
    setListEntry (indexInContents);
}

void FileListTreeItem::setListEntry (int index)
{
    indexInContentsList = index;
    juce::DirectoryContentsList::FileInfo info;

    if (parentContentsList != nullptr && parentContentsList->getFileInfo (index, info))
    {
        fileSize = juce::File::descriptionOfSizeInBytes (info.fileSize);
        modTime = info.modificationTime.formatted ("%d %b '%y %H:%M");
        isDirectory = info.isDirectory;
    }
    else
    {
        fileSize = {};
        modTime = {};
        isDirectory = true;
    }
}

FileListTreeItem::~FileListTreeItem()
{
    thread.removeTimeSliceClient (this);
    pendingSelection.reset();
    clearSubItems();
    removeSubContentsList();
}

void FileListTreeItem::setSubContentsList (juce::DirectoryContentsList* newList, bool canDeleteList)
{
    removeSubContentsList();
    subContentsList.set (newList, canDeleteList);

    if (newList != nullptr)
        newList->addChangeListener (this);
}

void FileListTreeItem::removeSubContentsList()
{
    if (subContentsList != nullptr)
    {
        subContentsList->removeChangeListener (this);
        subContentsList.reset();
    }
}

int FileListTreeItem::getItemHeight() const
{
    return owner.getItemHeight();
}

std::unique_ptr<juce::Component> FileListTreeItem::createItemComponent()
{
    return std::make_unique<ItemView> (*this);
}

void FileListTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (! isNowOpen)
        return;

    isDirectory = file.isDirectory();

    if (isDirectory && subContentsList == nullptr && parentContentsList != nullptr)
    {
        auto list = std::make_unique<juce::DirectoryContentsList> (parentContentsList->getFilter(), thread);
        list->setDirectory (file, parentContentsList->isFindingDirectories(), parentContentsList->isFindingFiles());
        setSubContentsList (list.release(), true);
    }

    rebuildChildren();
}

// A listing grows a few entries at a time and is read again after every change
// on disk. Rows whose file is still listed keep their item, and so their open
// folders, their selection and their own listing; only rows of files that
// went away are deleted, and rows of new files added.
void FileListTreeItem::rebuildChildren()
{
    if (! isOpen() || ! isDirectory || subContentsList == nullptr)
    {
        clearSubItems();
        return;
    }

    auto& list = *subContentsList;
    const auto numFiles = list.getNumFiles();

    for (int i = 0; i < numFiles; ++i)
    {
        juce::DirectoryContentsList::FileInfo info;

        if (! list.getFileInfo (i, info))
            break;

        const auto entryFile = list.getFile (i);
        int match = -1;

        for (int j = i; j < getNumSubItems() && match < 0; ++j)
            if (auto* child = dynamic_cast<FileListTreeItem*> (getSubItem (j)))
                if (child->file == entryFile && child->isDirectory == info.isDirectory)
                    match = j;

        if (match < 0)
        {
            addSubItem (new FileListTreeItem (owner, &list, i, entryFile, thread), i);
            continue;
        }

        while (match > i)
            removeSubItem (--match);

        if (auto* child = dynamic_cast<FileListTreeItem*> (getSubItem (i)))
            child->setListEntry (i);
    }

    while (getNumSubItems() > numFiles)
        removeSubItem (getNumSubItems() - 1);

    treeHasChanged();
}

void FileListTreeItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildChildren();
}

FileListTreeItem::SelectResult FileListTreeItem::trySelect (const juce::File& target)
{
    // juce::File compares paths as the file system does: exactly here.
    if (file == target)
    {
        setSelected (true, true);
        return SelectResult::selected;
    }

    if (! target.isAChildOf (file))
        return SelectResult::absent;

    setOpen (true);

    // Asked before the rows are compared with the list: a list that has finished
    // by then is complete, while one finishing meanwhile is asked again later.
    auto result = subContentsList != nullptr && subContentsList->isStillLoading() ? SelectResult::stillListing
                                                                                 : SelectResult::absent;

    // The list may have grown since its last change message was delivered.
    if (subContentsList != nullptr && subContentsList->getNumFiles() != getNumSubItems())
        rebuildChildren();

    for (int i = 0; i < getNumSubItems(); ++i)
    {
        if (auto* child = dynamic_cast<FileListTreeItem*> (getSubItem (i)))
        {
            auto childResult = child->trySelect (target);

            if (childResult == SelectResult::selected)
                return childResult;

            if (childResult == SelectResult::stillListing)
                result = childResult;
        }
    }

    return result;
}

bool FileListTreeItem::selectFile (const juce::File& target)
{
    pendingSelection.reset();
    auto result = trySelect (target);

    // Asked again from here, the rows below may be rebuilt in between.
    if (result == SelectResult::stillListing)
        pendingSelection = std::make_unique<PendingSelection> (*this, target);

    return result == SelectResult::selected;
}

void FileListTreeItem::itemClicked (const juce::MouseEvent& e)
{
    owner.sendMouseClickMessage (file, e);
    setSelected (true, true);
}

void FileListTreeItem::itemDoubleClicked (const juce::MouseEvent& e)
{
    juce::TreeViewItem::itemDoubleClicked (e);
    owner.sendDoubleClickMessage (file);
}

void FileListTreeItem::itemSelectionChanged (bool)
{
    owner.sendSelectionChangeMessage();
}

juce::var FileListTreeItem::getDragSourceDescription()
{
    return owner.getDragAndDropDescription();
}

//==============================================================================
void FileListTreeItem::paintContent (juce::Graphics& g, int width, int height)
{
    const juce::ScopedLock sl (iconLock);

    if (file != juce::File())
    {
        updateIcon (true);

        // One load per row: a file the desktop has no icon for is not asked again at every repaint.
        if (icon.isNull() && ! iconRequested)
        {
            iconRequested = true;
            thread.addTimeSliceClient (this);
        }
    }

    owner.getLookAndFeel().drawFileBrowserRow (g, width, height, file, file.getFileName(), &icon,
                                               fileSize, modTime, isDirectory, isSelected(),
                                               indexInContentsList, owner);
}

void FileListTreeItem::updateIcon (bool onlyUpdateIfCached)
{
    {
        const juce::ScopedLock sl (iconLock);

        if (! icon.isNull())
            return;
    }

    const auto key = (juce::int64) (file.getFullPathName() + "_iconCacheSalt").hashCode();
    auto image = juce::ImageCache::getFromHashCode (key);

    if (image.isNull() && ! onlyUpdateIfCached)
    {
        image = createShellFileIcon (file);

        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
    }

    if (image.isValid())
    {
        {
            const juce::ScopedLock sl (iconLock);
            icon = image;
        }

        triggerAsyncUpdate();
    }
}

int FileListTreeItem::useTimeSlice()
{
    updateIcon (false);
    return -1;
}

void FileListTreeItem::handleAsyncUpdate()
{
    owner.repaint();
}

//==============================================================================
FileListTreeItem::ItemView::ItemView (FileListTreeItem& i)
    : item (i)
{
}

void FileListTreeItem::ItemView::paint (juce::Graphics& g)
{
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();

    if (isMouseOverOrDragging (true))
        g.fillAll (hoverColour);

    if (item.isSelected())
    {
        g.fillAll (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (lf.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (lf.findColour (juce::PopupMenu::textColourId));
    }

    g.setFont ((float) getHeight() * 0.8f);
    item.paintContent (g, getWidth(), getHeight());
}

juce::Component* FileListTreeItem::ItemView::getTreeContentArea() const
{
    if (auto* viewport = item.owner.getViewport())
        return viewport->getViewedComponent();

    return nullptr;
}

// The tree's content area selects the row, reports the click (itemClicked) and
// starts drags; it sees events of the row components only when they are passed on.
void FileListTreeItem::ItemView::mouseDown (const juce::MouseEvent& e)
{
    if (auto* content = getTreeContentArea())
        content->mouseDown (e.getEventRelativeTo (content));
}

void FileListTreeItem::ItemView::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* content = getTreeContentArea())
        content->mouseDrag (e.getEventRelativeTo (content));
}

void FileListTreeItem::ItemView::mouseUp (const juce::MouseEvent& e)
{
    if (auto* content = getTreeContentArea())
        content->mouseUp (e.getEventRelativeTo (content));
}

} // namespace Brevane
