/*
 * Turns a project file into an edit and sound pads that share one value tree, and writes that tree
 * back. The constructor parses and validates the file; when that fails it stops with an empty
 * state, and the edit and pads stay null, which callers must allow for. The edit works directly on
 * the EDIT child, so saving only has to turn the tree into XML and write it. The changed flags are
 * cleared and the recent list refreshed only once the write has succeeded.
 */
#include "Project.h"
#include "MissingAudioFiles.h"
#include "EditOperations.h"
#include "ProjectIDs.h"
#include "ProjectManager.h"
#include "App/Application.h"
#include "App/EngineHelpers.h"
#include "Engine/tracktion_engine.h"
#include "SoundPad/PadAssign.h"

namespace Brevane
{

/** A stored path with this platform's separators (files written on Windows use backslashes). */
static juce::String withPlatformSeparators (juce::String path)
{
   #if ! JUCE_WINDOWS
    path = path.replaceCharacter ('\\', '/');
   #endif

    return path;
}

/** A stored path taken below the project folder, unless it is absolute. */
static juce::File resolveStoredPath (const juce::File& projectFolder, const juce::String& path)
{
    // Separators are converted first: on macOS or Linux a backslash is an ordinary character, so
    // "Podcast\a.wav" would be taken for a single file name.
    auto p = withPlatformSeparators (path);
    return juce::File::isAbsolutePath (p) ? juce::File (p) : projectFolder.getChildFile (p);
}

static constexpr int undoLevelsForEditing = 10;
// createDefaultEdit() keeps the edit it builds, so a new project goes on with 30 levels until it
// is opened again.
static constexpr int undoLevelsWhileCreating = 30;

Project::Project (const juce::File& file)
    : Project (file, *Application::getApp().engine, Application::getApp().projectManager.get())
{
}

Project::Project (const juce::File& file, tracktion_engine::Engine& e, ProjectManager* m)
    : projectFile (file), engine (e), manager (m)
{
    if (file.getFullPathName().isEmpty() || ! file.exists())
    {
        state = juce::ValueTree (ProjectIDs::PROJECT);
    }
    else
    {
        // A file that cannot be parsed leaves the state invalid, which the check below catches.
        if (auto xml = tracktion_engine::XmlFile::parse (file))
            state = juce::ValueTree::fromXml (*xml);

        if (! isValidProjectState (state))
        {
            state = {};
            return;
        }
    }

    // Only a new project can lack the EDIT child here, as a loaded one was checked for it. It must
    // exist before createEdit() picks it up.
    if (! state.getChildWithName (ProjectIDs::EDIT).isValid())
        state.appendChild (juce::ValueTree (ProjectIDs::EDIT), nullptr);

    edit = createEdit (undoLevelsForEditing);
    padAssign = std::make_shared<PadAssign> (state);
}

Project::~Project()
{
    // The edit goes first: it may still be looking at the tree.
    edit.reset();
    padAssign.reset();
}

std::shared_ptr<tracktion_engine::Edit> Project::createEdit (int numUndoLevels)
{
    auto folder = projectFile.getParentDirectory();
    auto fileForEdit = projectFile;

    tracktion_engine::Edit::Options options { engine, state.getChildWithName (ProjectIDs::EDIT),
                                              tracktion_engine::ProjectItemID::createNewID (0) };
    options.role = tracktion_engine::Edit::forEditing;
    options.numUndoLevelsToStore = numUndoLevels;
    // Both lambdas capture copies rather than this, because getEdit() shares the edit and it may
    // outlive the project.
    options.editFileRetriever = [fileForEdit] { return fileForEdit; };
    options.filePathResolver = [folder] (const juce::String& path) -> juce::File
    {
        // An empty path must stay an empty file: resolving it would give the project folder
        // itself.
        return path.isEmpty() ? juce::File() : resolveStoredPath (folder, path);
    };

    return std::make_shared<tracktion_engine::Edit> (std::move (options));
}

bool Project::isValidProjectState (const juce::ValueTree& tree)
{
    auto root = tree;

    // Climbing to the root lets any subtree of a project pass; an invalid tree fails the type
    // test.
    while (root.getParent().isValid())
        root = root.getParent();

    return root.hasType (ProjectIDs::PROJECT) && root.getChildWithName (ProjectIDs::EDIT).isValid();
}

juce::StringArray Project::getDefaultTrackNames (bool blankTrackNames)
{
    juce::StringArray names;

    if (! blankTrackNames)
        names.addArray ({ "Mic1", "Mic2", "Mic3", "Mic4", "USB", "Smart Phone", "Bluetooth", "Sounds" });

    // Fills up to twelve: "Additional 1" to "Additional 4" after the eight named tracks, or 1 to
    // 12 when the names are blank.
    for (int n = 1; names.size() < numDefaultTracks; ++n)
        names.add ("Additional " + juce::String (n));

    return names;
}

void Project::createDefaultEdit (bool blankTrackNames)
{
    if (! isValid())
        return;

    // Lets go of the old edit first, so that this project never holds two edits on the same EDIT
    // tree.
    edit.reset();
    edit = createEdit (undoLevelsWhileCreating);

    auto names = getDefaultTrackNames (blankTrackNames);
    int position = 0;

    for (int i = 0; i < names.size(); ++i)
    {
        auto* track = getOrInsertAudioTrackAt (*edit, position);

        if (track == nullptr)
            continue;

        // Advances only when a track was made, so a failure leaves no gap in the positions.
        ++position;
        track->setName (names[i]);

        // Indexes 4 to 11 become stereo; the first four, the microphones in the named set, are
        // left as created.
        if (i >= 4)
            EditOperations::setTrackStereo (*track, true);

        if (i >= 8)
            track->hidden = true;

        // With blank names all twelve tracks are marked additional, though only the last four are
        // hidden.
        track->state.setProperty (ProjectIDs::additional, blankTrackNames || i >= 8, nullptr);

        // The fader of every default track is written explicitly at 0 dB.
        if (auto volume = track->getVolumePlugin())
            volume->setSliderPos (tracktion_engine::gainToVolumeFaderPosition (1.0f));
    }
}

juce::XmlElement::TextFormat Project::getXmlFormat()
{
    // JUCE's default format already has the encoding, line ends and wrapping promised in the
    // header.
    return {};
}

juce::Result Project::writeXmlAtomically (const juce::XmlElement& xml, const juce::File& file)
{
    return tracktion_engine::XmlFile::writeAtomically (xml, file, getXmlFormat());
}

juce::Result Project::saveWithResult()
{
    if (! isValid())
        return juce::Result::fail (TRANS ("The project file is invalid"));

    auto xml = state.createXml();

    if (xml == nullptr)
        return juce::Result::fail (TRANS ("The project file is invalid"));

    auto result = writeXmlAtomically (*xml, projectFile);

    // Returning before the flags are cleared keeps hasChanged() true, so unsaved work still shows
    // as unsaved.
    if (result.failed())
        return result;

    if (edit != nullptr)
        edit->resetChangedStatus();

    if (padAssign != nullptr)
        padAssign->clearChanged();

    // Comes after the write because the recent entry takes the file's new modification time. A
    // failure to save the list does not change the result.
    if (manager != nullptr)
    {
        manager->updateRecentProject (*this);
        manager->saveRecentProjects();
    }

    return result;
}

bool Project::save()
{
    return saveWithResult().wasOk();
}

bool Project::hasChanged() const
{
    if (edit == nullptr)
        return false;

    return edit->hasChangedSinceSaved() || (padAssign != nullptr && padAssign->hasChanged());
}

juce::String Project::getRepairWarning() const
{
    if (edit == nullptr)
        return {};

    auto& repairs = edit->getValuesRepairedOnLoad();

    if (repairs.isEmpty())
        return {};

    return TRANS ("Some values in the project \"XPROJX\" could not be used and were replaced with safe ones. Save the project to keep the repairs.")
             .replace ("XPROJX", projectFile.getFileNameWithoutExtension())
           + "\n\n" + repairs.describe (5);
}

juce::String Project::getUnreadableFilesWarning() const
{
    if (edit == nullptr)
        return {};

    return getUnreadableFilesWarningOnOpen (projectFile.getFileNameWithoutExtension(), findUnreadableAudioFiles (*edit));
}

void Project::addReferencedFile (const juce::String& path, bool relativeToProjectFolder)
{
    if (path.isEmpty())
        return;

    // Without the relative flag the path must be absolute, as juce::File expects a full path.
    auto file = relativeToProjectFolder ? resolveStoredPath (projectFile.getParentDirectory(), path)
                                        : juce::File (withPlatformSeparators (path));

    referencedFiles.addIfNotAlreadyThere (file);
}

bool Project::isReferencedFile (const juce::File& file) const
{
    return referencedFiles.contains (file);
}

} // namespace Brevane
