#pragma once

#include <gtest/gtest.h>
#include "Edit/Files/FileListTreeItem.h"
#include "Edit/Files/MyFileFilter.h"
#include "Edit/Files/MyFileTreeComponent.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{

/** A project folder shown in the File List's tree, wired as the File List
    panel wires it: the filter, a list on its own scanning thread, rows of 26
    pixels, open by default. */
class FileTreeFixture  : public ::testing::Test
{
protected:
    FileTreeFixture()
    {
        thread.startThread();
        project.getChildFile ("Podcast").createDirectory();
        project.getChildFile ("Sound Pad").createDirectory();
    }

    ~FileTreeFixture() override
    {
        tree.reset();
        list.reset();
        thread.stopThread (2000);
    }

    juce::File write (const juce::String& relativePath, double seconds = 0.1)
    {
        auto file = project.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        return writeSineWav (file, { 48000.0, 1, 16, seconds }, 440.0, 0.5f);
    }

    /** Builds the tree and waits until every folder is listed. */
    void showTree (int width = 400, int height = 400)
    {
        list = std::make_unique<juce::DirectoryContentsList> (&filter, thread);
        list->setDirectory (project, true, true);
        tree = std::make_unique<Brevane::MyFileTreeComponent> (*list, *engine);

        // Polls are driven by the tests.
        watcherInterval = tree->getWatcher().getTimerInterval();
        tree->getWatcher().stopTimer();

        tree->setDragAndDropDescription ("XXX");
        tree->setItemHeight (26);
        tree->setDefaultOpenness (true);
        tree->setSize (width, height);
        tree->refresh();
        ASSERT_TRUE (waitUntilListed());
    }

    /** Every open folder listed and every row on screen has its component. */
    bool waitUntilListed (std::function<bool()> andAlso = [] { return true; })
    {
        return pumpMessagesUntil ([&]
        {
            if (list->isStillLoading() || ! andAlso())
                return false;

            auto rows = visibleRows();

            for (auto* row : rows)
                if (row->isOpen() && row->isFolder() && row->getNumSubItems() == 0 && row->file.getNumberOfChildFiles (juce::File::findFiles) > 0)
                    return false;

            // Rows get their components asynchronously; only those in view get one.
            for (auto* row : rows)
                if (tree->getItemComponent (row) != nullptr)
                    return true;

            return false;
        });
    }

    juce::Array<Brevane::FileListTreeItem*> visibleRows() const
    {
        juce::Array<Brevane::FileListTreeItem*> rows;

        for (int i = 0; i < tree->getNumRowsInTree(); ++i)
            if (auto* row = dynamic_cast<Brevane::FileListTreeItem*> (tree->getItemOnRow (i)))
                rows.add (row);

        return rows;
    }

    /** The rows as paths below the project folder, in row order. */
    juce::StringArray rowPaths() const
    {
        juce::StringArray paths;

        for (auto* row : visibleRows())
            paths.add (row->file.getRelativePathFrom (project));

        return paths;
    }

    Brevane::FileListTreeItem* rowFor (const juce::String& relativePath) const
    {
        for (auto* row : visibleRows())
            if (row->file == project.getChildFile (relativePath))
                return row;

        return nullptr;
    }

    juce::StringArray selectedPaths() const
    {
        juce::StringArray paths;

        for (int i = 0; i < tree->getNumSelectedFiles(); ++i)
            paths.add (tree->getSelectedFile (i).getRelativePathFrom (project));

        return paths;
    }

    TestEngine engine;
    TemporaryFolder folder;
    const juce::File project { folder.getChildFile ("Show") };
    Brevane::MyFileFilter filter;
    juce::TimeSliceThread thread { "Directory thread" };
    std::unique_ptr<juce::DirectoryContentsList> list;
    std::unique_ptr<Brevane::MyFileTreeComponent> tree;
    int watcherInterval = 0;
};

} // namespace voxlane_test
