// Feeds the recent-project list: the bytes are written as "Recents.xml" and
// loaded by a Brevane::ProjectManager (loadRecentProjects, as at start-up), read
// back as the start screen does (getRecentProjects) and saved again.

#include "FuzzSupport.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"

namespace
{
    // Creates the folder on every call, so a caller can write into it at once. Seeds and fuzz
    // inputs use different file names there.
    juce::File getListFolder()
    {
        auto f = voxlane_fuzz::getScratchFolder().getChildFile ("Recents");
        f.createDirectory();
        return f;
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    auto listFile = getListFolder().getChildFile ("Seed.xml");
    auto projectFile = getScratchFolder().getChildFile ("Listed").getChildFile ("Listed.vxe");
    projectFile.getParentDirectory().createDirectory();
    // A list left by an earlier run would otherwise be there when the manager starts, and the
    // first seed would not be empty.
    listFile.deleteFile();

    Brevane::ProjectManager manager (&getEngine(), listFile);

    // Takes the bytes back from the saved file, so a seed is exactly what the program itself
    // writes for the entries added so far.
    auto save = [&] (const juce::String& name)
    {
        manager.saveRecentProjects();
        juce::MemoryBlock bytes;
        listFile.loadFileAsData (bytes);
        writeSeed (folder, name, bytes);
    };

    save ("empty.xml");

    {
        Brevane::Project project (projectFile, getEngine(), &manager);
        project.createDefaultEdit (false);
        manager.addRecentProject (projectFile.getFullPathName());

        if (! project.save())
            std::abort();
    }

    // Neither of these is backed by a project created here: one is an absolute path, the other a
    // relative one.
    manager.addRecentProject ("/nowhere/Gone/Gone.vxe");
    manager.addRecentProject ("relative/Not Absolute.vxe");
    save ("three-entries.xml");
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace voxlane_fuzz;

    auto listFile = getListFolder().getChildFile ("Recents.xml");
    writeInput (listFile, data, size);

    {
        // A new manager for each input, created after the file is written, so no entry carries
        // over from the run before.
        Brevane::ProjectManager manager (&getEngine(), listFile);

        for (auto& entry : manager.getRecentProjects())
            juce::ignoreUnused (entry.file.getFileNameWithoutExtension(), entry.duration);

        manager.saveRecentProjects();
    }

    dispatchPendingMessages();
    return 0;
}
