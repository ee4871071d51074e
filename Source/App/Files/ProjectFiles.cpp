/*
 * Finds the projects folder and the open project, picks free file names, and decides whether a
 * file is still needed. The one-argument isFileInUse fetches the open project and passes it to the
 * two-argument form, which holds the actual test. No result is kept here: folders, names and usage
 * are looked up again on each call, so an answer describes the disk and the project at that
 * moment.
 */
#include "ProjectFiles.h"
#include "App/Application.h"
#include "App/ApplicationHelpers.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "SoundPad/PadAssign.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

std::shared_ptr<Project> getCurrentProject()
{
    return getProjectManager().getCurrentProject();
}

juce::File getAppDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
               .getChildFile (Application::untranslatedName);
}

juce::File getProjectsFolder()
{
    auto folder = getAppDocumentsFolder().getChildFile ("Projects");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::String getProjectFileExtension()   { return ".vxe"; }
juce::String getProjectFileWildcard()    { return "*" + getProjectFileExtension(); }

// Nothing is reserved, so create the file before asking for the next name: two calls in a row
// return the same one. With take(7).wav already there, the search starts at take(8).wav.
juce::File getUniqueFileIn (const juce::File& folder, const juce::File& file)
{
    auto base = file.getFileNameWithoutExtension();
    auto ext = file.getFileExtension();
    auto candidate = folder.getChildFile (base + ext);

    if (! candidate.exists())
        return candidate;

    int number = 1;

    // A name that already ends in "(n)" counts on from n.
    if (base.endsWithChar (')') && base.containsChar ('('))
    {
        auto inside = base.fromLastOccurrenceOf ("(", false, false).dropLastCharacters (1);

        if (inside.isNotEmpty() && inside.containsOnly ("0123456789"))
        {
            number = inside.getIntValue();
            base = base.upToLastOccurrenceOf ("(", false, false);
        }
    }

    for (;;)
    {
        candidate = folder.getChildFile (base + "(" + juce::String (++number) + ")" + ext);

        if (! candidate.exists())
            return candidate;
    }
}

// Paths are compared as exact, case-sensitive text, so pass the full path in the form
// getFullPathName returns. The first match ends the search.
bool isFileInUse (const Project* project, const juce::String& path)
{
    if (project == nullptr)
        return false;

    if (auto edit = project->getEdit())
        for (auto* track : tracktion_engine::getAudioTracks (*edit))
            for (auto* clip : track->getClips())
                if (auto* audioClip = dynamic_cast<tracktion_engine::AudioClipBase*> (clip))
                    if (audioClip->getCurrentSourceFile().getFullPathName() == path)
                        return true;

    for (auto& file : project->getReferencedFiles())
        if (file.getFullPathName() == path)
            return true;

    if (auto pads = project->getPadAssign())
        for (auto& bank : pads->getBanks())
            for (auto& pad : bank->getPads())
                if (pad->getFilename().isNotEmpty()
                     && project->getSoundPadFolder().getChildFile (pad->getFilename()).getFullPathName() == path)
                    return true;

    return false;
}

bool isFileInUse (const juce::String& path)
{
    // Holding the shared pointer here keeps the project alive while the test walks through it.
    auto project = getCurrentProject();
    return isFileInUse (project.get(), path);
}

} // namespace Brevane
