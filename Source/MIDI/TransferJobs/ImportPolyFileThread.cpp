#include "ImportPolyFileThread.h"
#include "App/ApplicationHelpers.h"
#include "App/Files/ProjectFiles.h"
#include "MIDI/PolyFileSplit.h"
#include "Platform/SpecialFiles.h"
#include "Project/EditOperations.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Project/ProjectPanel.h"

namespace Brevane
{

/** What the job and the steps it posts to the message thread share. A step
    may still be queued when the job has gone, so it holds this, never the job. */
struct ImportPolyFileThread::Shared
{
    explicit Shared (ProjectManager& m) : projects (m) {}

    ProjectManager& projects;

    // Message thread only, except where said.
    std::shared_ptr<Project> project;
    std::shared_ptr<Project> previousCurrent;
    bool madeCurrent = false;
    juce::String whyNoProject;

    // Written by the steps, read by the job after the event it waits on.
    juce::WaitableEvent lastPartPlaced;
    std::atomic<bool> placingFailed { false };

    juce::CriticalSection lock;
    juce::File importedProjectFile;     // guarded by lock
};

namespace
{
    /** "_" and two digits at the end of a base name: the part number. */
    bool endsInPartNumber (const juce::String& baseName)
    {
        auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
        const auto n = baseName.length();
        return n >= 3 && baseName[n - 3] == '_' && isDigit (baseName[n - 2]) && isDigit (baseName[n - 1]);
    }

    /** Base name and extension, split at the last "." of the file name. */
    std::pair<juce::String, juce::String> splitName (const juce::String& fileName)
    {
        if (! fileName.containsChar ('.'))
            return { fileName, {} };

        return { fileName.upToLastOccurrenceOf (".", false, false), fileName.fromLastOccurrenceOf (".", true, false) };
    }

    /** A name that is no file (a pipe, a device) counts, unopened: the import
        refuses it by name rather than end the recording there. */
    bool canBeRead (const juce::File& file)
    {
        if (isSpecialFile (file))
            return true;

        if (! file.existsAsFile())
            return false;

        juce::FileInputStream in (file);
        return in.openedOk();
    }

    /** One part on the tracks and its cue points as markers, then the project saved. */
    void importPart (const std::shared_ptr<ImportPolyFileThread::Shared>& shared,
                     const juce::StringArray& files, const juce::Array<double>& markerTimes, double offset, bool isLast)
    {
        auto project = shared->project;
        auto edit = project != nullptr ? project->getEdit() : nullptr;

        if (edit == nullptr)
        {
            shared->placingFailed = true;
        }
        else
        {
            tracktion_engine::SelectionManager selection (edit->engine);
            auto tracks = tracktion_engine::getAudioTracks (*edit);

            // The stereo mix goes to the first track after the inputs'.
            auto trackIndex = files.size() == 1 ? 8 : 0;

            for (auto& path : files)
            {
                if (auto* track = tracks[trackIndex++])
                    if (EditOperations::insertAudioFileAsClip (*edit, selection, track, juce::File (path), offset, false) == nullptr)
                        shared->placingFailed = true;
            }

            if (auto* markers = edit->getMarkerTrack())
                for (auto t : markerTimes)
                    markers->insertNewClip (tracktion_engine::TrackItem::Type::marker, TRANS ("New Marker"),
                                            { offset + t, offset + t + 0.00001 }, nullptr);

            if (project->save())
            {
                const juce::ScopedLock sl (shared->lock);
                shared->importedProjectFile = project->getFile();
            }
            else
            {
                shared->placingFailed = true;
            }
        }

        if (isLast)
            shared->lastPartPlaced.signal();
    }
}

//==============================================================================
ImportPolyFileThread::FileChoice ImportPolyFileThread::choiceOverride;

ImportPolyFileThread::ImportPolyFileThread (bool device, KettoraManager& m, ProjectManager& projects)
    : DeviceTransferJob (m, device ? CardAccess::forReading : CardAccess::none, TRANS ("Could not prepare kettora for loading.")),
      fromDevice (device),
      shared (std::make_shared<Shared> (projects))
{
    chooseFile = [] (const juce::File& startFolder, std::function<void (const juce::URL&)> chosen)
    {
        auto chooser = std::make_shared<juce::FileChooser> (TRANS ("Choose Poly File"), startFolder, "*.wav", true);

        runFileChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [chosen] (const juce::FileChooser& fc) { chosen (fc.getURLResult()); });
    };

    if (choiceOverride != nullptr)
        chooseFile = choiceOverride;
}

ImportPolyFileThread::~ImportPolyFileThread() = default;

juce::File ImportPolyFileThread::getImportedProjectFile() const
{
    const juce::ScopedLock sl (shared->lock);
    return shared->importedProjectFile;
}

juce::Array<juce::File> ImportPolyFileThread::findParts (const juce::File& chosen)
{
    auto [baseName, extension] = splitName (chosen.getFileName());

    if (! endsInPartNumber (baseName))
        return { chosen };

    const auto prefix = baseName.dropLastCharacters (2);
    juce::Array<juce::File> parts;

    for (int i = 1; i <= 99; ++i)
    {
        auto part = chosen.getSiblingFile (prefix + juce::String (i).paddedLeft ('0', 2) + extension);

        if (! canBeRead (part))
            break;

        parts.add (part);
    }

    return parts;
}

juce::String ImportPolyFileThread::getProjectNameFor (const juce::File& chosen)
{
    auto baseName = splitName (chosen.getFileName()).first;
    auto name = endsInPartNumber (baseName) ? baseName.dropLastCharacters (3) : baseName;

    // Never a name that would put the project file into the projects folder
    // itself, or above it ("_01.wav", "..wav").
    if (name.trim().isEmpty() || name.containsOnly ("."))
        name = baseName;

    if (name.trim().isEmpty() || name.containsOnly ("."))
        name = "Recording";

    return name;
}

//==============================================================================
void ImportPolyFileThread::work()
{
    reportProgress (0.2f);

    auto startFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (fromDevice)
    {
        startFolder = manager.getDeviceRoot().getLocalFile().getChildFile ("PODCAST");

        if (startFolder.getNumberOfChildFiles (juce::File::findFiles) == 0)
            fail (TRANS ("There is no Podcast file."));
    }

    const auto chosenUrl = choose (startFolder);

    if (chosenUrl.isEmpty())
        return;

    const auto chosen = chosenUrl.isLocalFile() ? chosenUrl.getLocalFile() : juce::File();

    if (chosenUrl.toString (false).fromLastOccurrenceOf ("/", false, false).startsWith ("._")
         || chosen.getFileName().startsWith ("._"))
        fail (TRANS ("You cannot import a poly file that starts with NNN.").replace ("NNN", "\"._\""));

    if (chosen == juce::File())
        fail (TRANS ("Import failed."));

    try
    {
        callOnMessageThread ([s = shared, folder = projectsFolder, chosen] { createImportProject (s, folder, chosen); });

        if (shared->project == nullptr)
            fail (TRANS ("Import failed.") + (shared->whyNoProject.isNotEmpty() ? "\n" + shared->whyNoProject : juce::String()));

        const auto parts = findParts (chosen);

        if (parts.isEmpty())
            fail (TRANS ("Import failed.") + "\n" + TRANS ("The first part of the recording (NNN) was not found.")
                                                       .replace ("NNN", splitName (chosen.getFileName()).first.dropLastCharacters (2) + "01"
                                                                          + splitName (chosen.getFileName()).second));

        // A recording on the card is read only from the card, and only from files.
        for (auto& part : parts)
        {
            if (fromDevice && ! isOnCard (part))
                fail (TRANS ("Import failed.") + "\n" + getLeadsOutOfTheCardText (part));

            if (isSpecialFile (part))
                fail (TRANS ("Import failed.") + "\n" + getSpecialFileText (part));
        }

        const auto destination = shared->project->getPodcastFolder();
        const auto count = (float) parts.size();
        float done = 0.0f;
        double offset = 0.0;

        for (int i = 0; i < parts.size(); ++i)
        {
            juce::StringArray files;
            juce::Array<double> markerTimes;
            double seconds = 0.0;
            PolyFileSplitFailure whyNot;

            auto progress = [this, count, done] (float x) { reportProgress (0.2f + 0.5f * (x / count + done)); };

            if (! splitPolyFile (juce::URL (parts[i]), destination, shared->projects.getEngine()->getAudioFileFormatManager(),
                                 files, markerTimes, seconds, progress, &whyNot))
                fail (tracktion_engine::describeFileFailure (TRANS ("Import failed."), whyNot.file, whyNot.reason));

            const bool isLast = i == parts.size() - 1;

            if (! juce::MessageManager::callAsync ([s = shared, files, markerTimes, offset, isLast]
                                                   { importPart (s, files, markerTimes, offset, isLast); }))
                fail (TRANS ("Import failed."));

            offset += seconds;
            done += 1.0f / count;
        }

        waitFor (shared->lastPartPlaced);

        if (shared->placingFailed)
            fail (TRANS ("Import failed."));
    }
    catch (...)
    {
        postDiscard();
        throw;
    }

    reportProgress (0.8f);
    sleep (500);
}

void ImportPolyFileThread::afterRelease()
{
    // The start screen opens the imported file as a project of its own; the
    // import's project object leaves the manager where it found it.
    juce::MessageManager::callAsync ([s = shared]
    {
        if (s->madeCurrent && s->project != nullptr && s->projects.getCurrentProject() == s->project)
            s->projects.setCurrentProject (s->previousCurrent);

        s->previousCurrent.reset();
        s->project.reset();
    });

    DeviceTransferJob::afterRelease();
}

juce::URL ImportPolyFileThread::choose (const juce::File& startFolder)
{
    struct Choice
    {
        juce::WaitableEvent done;
        juce::CriticalSection lock;
        juce::URL url;
    };

    auto choice = std::make_shared<Choice>();

    if (! juce::MessageManager::callAsync ([choice, startFolder, chooser = chooseFile]
                                           {
                                               chooser (startFolder, [choice] (const juce::URL& url)
                                               {
                                                   {
                                                       const juce::ScopedLock sl (choice->lock);
                                                       choice->url = url;
                                                   }

                                                   choice->done.signal();
                                               });
                                           }))
        throw std::runtime_error ("Error");

    waitFor (choice->done);

    const juce::ScopedLock sl (choice->lock);
    return choice->url;
}

void ImportPolyFileThread::waitFor (juce::WaitableEvent& event)
{
    // Given up when the program quits or the job is stopped: the steps hold
    // their own references, so nothing they touch goes away.
    while (! event.wait (100))
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || shouldExit())
            throw std::runtime_error ("Error");
}

void ImportPolyFileThread::createImportProject (const std::shared_ptr<Shared>& shared, juce::File folder, const juce::File& chosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (folder == juce::File())
        folder = getProjectsFolder();

    auto name = getUniqueFileIn (folder, folder.getChildFile (getProjectNameFor (chosen))).getFileName();

    auto result = juce::Result::ok();
    shared->project = shared->projects.createProject (name, folder.getFullPathName(), false, &result);

    if (shared->project == nullptr)
    {
        shared->whyNoProject = result.getErrorMessage();
        return;
    }

    // The split writes into this project's folder; it is the current project
    // while the import runs, replaced here and never from the job's thread.
    shared->previousCurrent = shared->projects.getCurrentProject();
    shared->projects.setCurrentProject (shared->project);
    shared->madeCurrent = true;
}

void ImportPolyFileThread::postDiscard()
{
    // Queued after the parts already posted, so it removes the project once
    // they have placed and saved what they had.
    juce::MessageManager::callAsync ([s = shared]
    {
        if (s->project == nullptr)
            return;

        const auto file = s->project->getFile();

        if (s->madeCurrent && s->projects.getCurrentProject() == s->project)
            s->projects.setCurrentProject (s->previousCurrent);

        s->madeCurrent = false;
        s->project.reset();

        s->projects.removeRecentProject (file.getFullPathName());
        s->projects.saveRecentProjects();

        // Only the folder this import made, never a folder it merely found.
        deleteProjectFolder (file);

        const juce::ScopedLock sl (s->lock);
        s->importedProjectFile = juce::File();
    });
}

} // namespace Brevane
