/*
 * Shows a directory listing as a tree whose hidden root row stands for the listed folder. A
 * refresh deletes all rows and builds a new root that borrows the list, so pointers to rows do not
 * outlive it. Selecting a file goes through the current root, which searches its children.
 */
#include "FileTreeComponent.h"
#include "FileListTreeItem.h"

namespace Brevane
{

FileTreeComponent::FileTreeComponent (juce::DirectoryContentsList& list)
    : juce::DirectoryContentsDisplayComponent (list)
{
    setRootItemVisible (false);
    refresh();
}

FileTreeComponent::~FileTreeComponent()
{
    // Rows hold a reference to this tree, so they are deleted while it is still whole.
    deleteRootItem();
}

void FileTreeComponent::refresh()
{
    deleteRootItem();

    auto* root = new FileListTreeItem (*this, nullptr, 0, directoryContentsList.getDirectory(),
                                       directoryContentsList.getTimeSliceThread());
    // The false leaves ownership of the list outside, so deleting the root does not delete it.
    root->setSubContentsList (&directoryContentsList, false);
    setRootItem (root);
}

juce::File FileTreeComponent::getSelectedFile (int index) const
{
    if (auto* item = dynamic_cast<const FileListTreeItem*> (getSelectedItem (index)))
        return item->file;

    return {};
}

void FileTreeComponent::deselectAllFiles()
{
    clearSelectedItems();
}

void FileTreeComponent::scrollToTop()
{
    getViewport()->getVerticalScrollBar().setCurrentRangeStart (0);
}

void FileTreeComponent::setSelectedFile (const juce::File& target)
{
    if (auto* root = dynamic_cast<FileListTreeItem*> (getRootItem()))
        if (root->selectFile (target))
            return;

    // Also reached while a folder is still being scanned; the row's own retry can select it later.
    clearSelectedItems();
}

void FileTreeComponent::setDragAndDropDescription (const juce::String& description)
{
    dragAndDropDescription = description;
}

void FileTreeComponent::setDefaultOpenness (bool isOpenByDefault)
{
    if (areItemsOpenByDefault() != isOpenByDefault)
    {
        juce::TreeView::setDefaultOpenness (isOpenByDefault);
        refresh();
    }
}

void FileTreeComponent::setItemHeight (int newHeight)
{
    if (itemHeight != newHeight)
    {
        itemHeight = newHeight;

        if (auto* root = getRootItem())
            root->treeHasChanged();

        repaint();
    }
}

} // namespace Brevane
