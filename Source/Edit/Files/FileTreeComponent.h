#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** A tree of the files of a juce::DirectoryContentsList, like the framework's
    file tree, but with the program's own rows (FileListTreeItem). The root row
    (the list's folder) is hidden. Drop targets elsewhere recognise a drag from
    the File List by this type and read getSelectedFile (0). */
class FileTreeComponent  : public juce::TreeView,
                           public juce::DirectoryContentsDisplayComponent
{
public:
    explicit FileTreeComponent (juce::DirectoryContentsList&);
    ~FileTreeComponent() override;

    /** Makes a new root row for the list's current folder. */
    void refresh();

    int getNumSelectedFiles() const override                { return getNumSelectedItems(); }

    /** The file of the index-th selected row, or an empty file. */
    juce::File getSelectedFile (int index = 0) const override;

    void deselectAllFiles() override;
    void scrollToTop() override;

    /** Selects the file's row alone, opening the folders above it; deselects
        everything when it is not listed. A row whose folder is still being
        scanned is selected once it arrives. */
    void setSelectedFile (const juce::File&) override;

    /** What the rows hand to a drag started on them. */
    void setDragAndDropDescription (const juce::String&);
    const juce::String& getDragAndDropDescription() const noexcept     { return dragAndDropDescription; }

    /** The tree's own, followed by new rows: juce::TreeView does not tell rows
        that open or close through a changed default, so folders listed before
        would show no contents. */
    void setDefaultOpenness (bool isOpenByDefault);

    void setItemHeight (int newHeight);
    int getItemHeight() const noexcept                      { return itemHeight; }

private:
    juce::String dragAndDropDescription;
    int itemHeight = 22;

    JUCE_DECLARE_NON_COPYABLE (FileTreeComponent)
};

} // namespace Brevane
