#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

class FileTreeComponent;

/** One row of the File List: a file or folder of a juce::DirectoryContentsList.
    A folder lists its contents in a list of its own once it is opened. The row
    is drawn by an ItemView, which highlights it under the mouse; icons are
    loaded on the scanning thread and shared through the image cache. */
class FileListTreeItem  : public juce::TreeViewItem,
                          private juce::TimeSliceClient,
                          private juce::AsyncUpdater,
                          private juce::ChangeListener
{
public:
    /** The parent list's entry at the index gives the size, date and folder
        flag; without one (the root row) the row is a folder with no texts. */
    FileListTreeItem (FileTreeComponent& owner, juce::DirectoryContentsList* parentContentsList,
                      int indexInContentsList, const juce::File&, juce::TimeSliceThread&);
    ~FileListTreeItem() override;

    /** Lists the children from this list (owned or not) and follows its changes. */
    void setSubContentsList (juce::DirectoryContentsList*, bool canDeleteList);

    /** Selects this row alone when it is the target; when the target lies inside
        this folder, opens it and asks the children. While a folder on the way is
        still being scanned the question is asked again from a timer (every 10 ms,
        at most 499 times), so a file not listed yet is selected once it is;
        false until then. */
    bool selectFile (const juce::File& target);

    bool mightContainSubItems() override                    { return isDirectory; }

    /** The name alone, so that saved openness states name rows by file name. */
    juce::String getUniqueName() const override             { return file.getFileName(); }

    int getItemHeight() const override;
    bool canBeSelected() const override                     { return true; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemOpennessChanged (bool isNowOpen) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::var getDragSourceDescription() override;
    juce::String getAccessibilityName() override            { return file.getFileName(); }

    /** Draws the row's icon and texts with the look-and-feel's file-browser row. */
    void paintContent (juce::Graphics&, int width, int height);

    bool isFolder() const noexcept                          { return isDirectory; }
    const juce::String& getFileSizeText() const noexcept    { return fileSize; }
    const juce::String& getModificationTimeText() const noexcept { return modTime; }

    const juce::File file;

    /** The row's look: highlighted under the mouse, filled when selected. Presses
        and drags go on to the tree, which selects rows and starts drags; double
        clicks stop here, so folders open only through their open/close button. */
    class ItemView  : public juce::Component
    {
    public:
        explicit ItemView (FileListTreeItem&);

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
        void mouseMove (const juce::MouseEvent&) override   { repaint(); }
        void mouseExit (const juce::MouseEvent&) override   { repaint(); }
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        FileListTreeItem& item;
        const juce::Colour hoverColour { 0xffe5f3ff };

    private:
        juce::Component* getTreeContentArea() const;

        JUCE_DECLARE_NON_COPYABLE (ItemView)
    };

private:
    class PendingSelection;

    FileTreeComponent& owner;
    juce::DirectoryContentsList* parentContentsList;
    int indexInContentsList = 0;
    juce::OptionalScopedPointer<juce::DirectoryContentsList> subContentsList;
    bool isDirectory = true;
    juce::TimeSliceThread& thread;
    juce::CriticalSection iconLock;
    juce::Image icon;
    bool iconRequested = false;     // guarded by iconLock: a load was queued or done
    juce::String fileSize, modTime;
    std::unique_ptr<PendingSelection> pendingSelection;

    void setListEntry (int indexInParentList);
    void removeSubContentsList();
    void rebuildChildren();
    enum class SelectResult { selected, absent, stillListing };
    SelectResult trySelect (const juce::File& target);
    void updateIcon (bool onlyUpdateIfCached);

    int useTimeSlice() override;
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListTreeItem)
};

} // namespace Brevane
