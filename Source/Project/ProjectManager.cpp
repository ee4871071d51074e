#include "ProjectManager.h"
#include "Project.h"
#include "ProjectIDs.h"
#include "App/Application.h"
#include "App/Files/ProjectFiles.h"
#include "Engine/tracktion_engine.h"

#include <cmath>

namespace Brevane
{

/** Paths from the list file may be anything; only absolute ones name a file. */
static juce::File fileFromPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

/** Copies a project folder with everything in it except what killed saves left
    behind (a duplicate starts clean). */
static bool copyProjectFolder (const juce::File& source, const juce::File& dest)
{
    if (! dest.createDirectory())
        return false;

    bool ok = true;

    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        auto f = entry.getFile();

        if (entry.isDirectory())
            ok = copyProjectFolder (f, dest.getChildFile (f.getFileName())) && ok;
        else if (! tracktion_engine::TemporaryFileManager::isTemporaryFileBeside (f))
            ok = f.copyFileTo (dest.getChildFile (f.getFileName())) && ok;
    }

    return ok;
}

ProjectManager::ProjectManager()
    : ProjectManager (nullptr, getRecentProjectsFile())
{
}

ProjectManager::ProjectManager (tracktion_engine::Engine* e, const juce::File& file)
    : recents (ProjectIDs::PROJECTS), engine (e), recentsFile (file)
{
    loadRecentProjects();
}

ProjectManager::~ProjectManager()
{
    masterReference.clear();
}

juce::File ProjectManager::getAppDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("DULM")
                      .getChildFile (Application::untranslatedName);

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File ProjectManager::getRecentProjectsFile()
{
    return getAppDataFolder().getChildFile ("Recents.xml");
}

void ProjectManager::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void ProjectManager::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

template <typename Callback>
void ProjectManager::callListenersLastToFirst (Callback&& callback)
{
    // The list may shrink while it is walked; the walk goes on from the new end.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (i >= listeners.size())
        {
            i = listeners.size();
            continue;
        }

        callback (*listeners.getUnchecked (i));
    }
}

//==============================================================================
/** Saves once wrote their temporary file as "<name>_temp<hex><extension>" beside
    the project, and a killed save left it there, where the project pattern finds
    it. Only files of exactly that name are removed. */
static void removeLeftoversOfFormerSaves (const juce::File& projectFile)
{
    auto prefix = projectFile.getFileNameWithoutExtension() + "_temp";
    auto extension = projectFile.getFileExtension();

    for (auto& f : projectFile.getParentDirectory().findChildFiles (juce::File::findFiles, false))
    {
        auto name = f.getFileName();

        if (! name.startsWith (prefix) || ! name.endsWith (extension))
            continue;

        auto hex = name.substring (prefix.length(), name.length() - extension.length());

        if (hex.length() >= 1 && hex.length() <= 8 && hex.containsOnly ("0123456789abcdef"))
            f.deleteFile();
    }
}

std::shared_ptr<Project> ProjectManager::openProject (const juce::File& fileToOpen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A copy: callers may pass a file that lives in a list the reload below replaces.
    const auto file = fileToOpen;

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || engine == nullptr)
        return {};

    auto project = std::make_shared<Project> (file, *engine, this);

    if (! project->isValid())
        return {};

    current = project;

    // Saves killed part-way leave their temporary files beside the project, and
    // imports killed part-way leave theirs in the audio folder.
    tracktion_engine::TemporaryFileManager::removeStaleTemporaryFilesIn (file.getParentDirectory());
    tracktion_engine::TemporaryFileManager::removeStaleTemporaryFilesIn (project->getPodcastFolder());
    removeLeftoversOfFormerSaves (file);

    // One box for all the project could not use as it was: repairs once per
    // run, audio files that cannot be read whenever they still cannot.
    juce::StringArray warnings;
    auto repairWarning = project->getRepairWarning();

    if (repairWarning.isNotEmpty() && ! filesWarnedAboutRepairs.contains (file))
    {
        filesWarnedAboutRepairs.add (file);
        warnings.add (repairWarning);
    }

    warnings.add (project->getUnreadableFilesWarning());
    warnings.removeEmptyStrings();

    if (! warnings.isEmpty())
        engine->getUIBehaviour().showWarningAlert ({}, warnings.joinIntoString ("\n\n"));

    loadRecentProjects();
    addRecentProject (file.getFullPathName());
    updateRecentProject (*project);
    saveRecentProjects();

    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<ProjectManager> (this)]
    {
        if (auto* manager = weakThis.get())
            if (auto opened = manager->current)
                manager->callListenersLastToFirst ([&] (Listener& l) { l.projectOpened (*manager, *opened); });
    });

    return project;
}

std::shared_ptr<Project> ProjectManager::createProject (const juce::String& name, const juce::String& location, bool blankTrackNames,
                                                       juce::Result* whyNot)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto fail = [whyNot] (const juce::String& text) -> std::shared_ptr<Project>
    {
        if (whyNot != nullptr)
            *whyNot = juce::Result::fail (text);

        return {};
    };

    if (engine == nullptr)
        return fail (TRANS ("The project could not be created."));

    if (! juce::File::isAbsolutePath (location))
        return fail (TRANS ("The folder does not exist:") + " " + location);

    auto folder = juce::File (location).getChildFile (juce::File::createLegalFileName (name));
    auto created = folder.createDirectory();

    if (created.failed() || ! folder.isDirectory())
        return fail (TRANS ("Cannot create the folder:") + " " + folder.getFullPathName()
                       + (created.failed() ? "\n" + created.getErrorMessage() : juce::String()));

    auto file = folder.getChildFile (juce::File::createLegalFileName (name) + getProjectFileExtension());
    auto project = std::make_shared<Project> (file, *engine, this);

    if (! project->isValid())
        return fail (TRANS ("Cannot write the file:") + " " + file.getFullPathName());

    project->getPodcastFolder().createDirectory();
    project->getSoundPadFolder().createDirectory();
    project->createDefaultEdit (blankTrackNames);

    loadRecentProjects();
    addRecentProject (file.getFullPathName());

    auto saved = project->saveWithResult();

    if (saved.failed())
    {
        removeRecentProject (file.getFullPathName());
        return fail (saved.getErrorMessage());
    }

    saveRecentProjects();
    return project;
}

juce::Result ProjectManager::duplicateProject (const juce::String& newName, const juce::String& location, const juce::File& sourceProjectFile)
{
    auto sourceFolder = sourceProjectFile.getParentDirectory();
    auto newFolder = juce::File (location).getChildFile (juce::File::createLegalFileName (newName));

    // A copy inside the folder it copies would go on copying itself.
    if (newFolder == sourceFolder || newFolder.isAChildOf (sourceFolder))
        return juce::Result::fail (TRANS ("A project cannot be duplicated into its own folder."));

    if (! sourceProjectFile.existsAsFile())
        return juce::Result::fail (TRANS ("The project file is invalid"));

    if (! newFolder.createDirectory().wasOk() || ! newFolder.isDirectory())
        return juce::Result::fail (TRANS ("Cannot create the folder:") + " " + newFolder.getFullPathName());

    if (! copyProjectFolder (sourceFolder, newFolder))
        return juce::Result::fail (TRANS ("Cannot write the file:") + " " + newFolder.getFullPathName());

    auto copied = newFolder.getChildFile (sourceProjectFile.getFileName());
    auto renamed = newFolder.getChildFile (juce::File::createLegalFileName (newName) + getProjectFileExtension());

    if (copied != renamed && ! copied.moveFileTo (renamed))
        return juce::Result::fail (TRANS ("Cannot write the file:") + " " + renamed.getFullPathName());

    loadRecentProjects();
    addRecentProject (renamed.getFullPathName());
    saveRecentProjects();
    return juce::Result::ok();
}

void ProjectManager::closeProject()
{
    JUCE_ASSERT_MESSAGE_THREAD

    callListenersLastToFirst ([this] (Listener& l) { l.projectAboutToClose (*this); });
    current.reset();
    callListenersLastToFirst ([this] (Listener& l) { l.projectClosed (*this); });

    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<ProjectManager> (this)]
    {
        if (auto* manager = weakThis.get())
        {
            if (manager->engine != nullptr)
            {
                auto& files = manager->engine->getAudioFileManager();
                files.releaseAllFiles();
                files.clearFiles();
            }
        }
    });
}

void ProjectManager::setCurrentProject (std::shared_ptr<Project> project)
{
    current = std::move (project);
}

//==============================================================================
juce::String ProjectManager::timeToText (juce::Time t)
{
    return t.toISO8601 (true);
}

/** The list as stored: a PROJECTS root whose PROJECT entries name a project by
    an absolute path. Entries of any other shape cannot be opened and are
    dropped, and so is a duration that is not a length. An invalid tree
    when the root is not a list. */
static juce::ValueTree readRecentProjectsList (const juce::XmlElement* xml)
{
    if (xml == nullptr || ! xml->hasTagName (ProjectIDs::PROJECTS.toString()))
        return {};

    juce::ValueTree list (ProjectIDs::PROJECTS);

    for (auto* e : xml->getChildIterator())
    {
        if (! e->hasTagName (ProjectIDs::PROJECT.toString()))
            continue;

        auto path = e->getStringAttribute (ProjectIDs::path.toString());

        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;

        auto entry = juce::ValueTree::fromXml (*e);

        if (entry.hasProperty (ProjectIDs::duration))
        {
            auto duration = (double) entry[ProjectIDs::duration];

            if (! std::isfinite (duration) || duration < 0.0)
                entry.removeProperty (ProjectIDs::duration, nullptr);
        }

        list.appendChild (entry, nullptr);
    }

    return list;
}

void ProjectManager::loadRecentProjects()
{
    if (! recentsFile.existsAsFile())
        return;

    auto xml = tracktion_engine::XmlFile::parse (recentsFile);
    auto loaded = readRecentProjectsList (xml.get());

    // An unreadable list is started afresh, but the file is moved aside first:
    // the next save would otherwise destroy whatever it still holds.
    // An empty file holds nothing, and must not replace an older kept one.
    if (! loaded.isValid())
    {
        if (recentsFile.getSize() > 0)
            recentsFile.moveFileTo (getUnreadableRecentProjectsFile());

        loaded = juce::ValueTree (ProjectIDs::PROJECTS);
    }

    recents.copyPropertiesAndChildrenFrom (loaded, nullptr);
}

juce::File ProjectManager::getUnreadableRecentProjectsFile() const
{
    return recentsFile.getSiblingFile (recentsFile.getFileName() + ".bad");
}

juce::Result ProjectManager::saveRecentProjects()
{
    auto xml = recents.createXml();

    if (xml == nullptr)
        return juce::Result::fail (TRANS ("Cannot write the file:") + " " + recentsFile.getFullPathName());

    recentsFile.getParentDirectory().createDirectory();
    auto result = Project::writeXmlAtomically (*xml, recentsFile);

    // Every save of a project saves the list too: one message a run is enough.
    if (result.failed() && ! toldAboutFailedListSave && engine != nullptr)
    {
        toldAboutFailedListSave = true;
        engine->getUIBehaviour().showWarningAlert ({}, TRANS ("The list of recent projects could not be saved; projects opened in this session may be missing from it next time.")
                                                     + "\n\n" + result.getErrorMessage());
    }

    return result;
}

void ProjectManager::addRecentProject (const juce::String& path)
{
    for (auto entry : recents)
        if (entry[ProjectIDs::path].toString() == path)
            return;

    auto file = fileFromPath (path);
    juce::ValueTree entry (ProjectIDs::PROJECT);
    entry.setProperty (ProjectIDs::name, juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension(), nullptr);
    entry.setProperty (ProjectIDs::path, path, nullptr);
    entry.setProperty (ProjectIDs::modified_time, timeToText (file.exists() ? file.getLastModificationTime() : juce::Time (0)), nullptr);
    recents.appendChild (entry, nullptr);
}

void ProjectManager::updateRecentProject (const Project& project)
{
    // Entries are matched by path: two projects of the same name are two entries.
    auto path = project.getFile().getFullPathName();

    for (auto entry : recents)
    {
        if (entry[ProjectIDs::path].toString() == path)
        {
            auto duration = project.getEdit() != nullptr ? project.getEdit()->getLength() : 0.0;
            auto file = project.getFile();
            entry.setProperty (ProjectIDs::duration, duration, nullptr);
            entry.setProperty (ProjectIDs::modified_time, timeToText (file.exists() ? file.getLastModificationTime() : juce::Time (0)), nullptr);
            return;
        }
    }
}

void ProjectManager::removeRecentProject (const juce::String& path)
{
    for (int i = recents.getNumChildren(); --i >= 0;)
        if (recents.getChild (i)[ProjectIDs::path].toString() == path)
            recents.removeChild (i, nullptr);
}

std::vector<RecentProject> ProjectManager::getRecentProjects() const
{
    std::vector<RecentProject> list;

    for (auto entry : recents)
    {
        RecentProject p;
        p.file = fileFromPath (entry[ProjectIDs::path].toString());
        p.duration = entry.getProperty (ProjectIDs::duration, 0.0);
        p.modifiedTime = juce::Time::fromISO8601 (entry[ProjectIDs::modified_time].toString()).toMilliseconds();

        if (p.modifiedTime == 0 && p.file.existsAsFile())
            p.modifiedTime = p.file.getLastModificationTime().toMilliseconds();

        list.push_back (p);
    }

    std::stable_sort (list.begin(), list.end(), [] (const RecentProject& a, const RecentProject& b) { return a.modifiedTime > b.modifiedTime; });
    return list;
}

} // namespace Brevane
