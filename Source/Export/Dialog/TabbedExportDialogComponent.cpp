/*
 * Runs the export dialog around one options record, which the pages edit through the shared
 * service and which Execute reads. A change to the record comes back through exportOptionUpdated
 * and refreshes the size estimate. Execute passes from onExecute to the branch for the export
 * type, which checks the options, obtains a target, confirms overwriting and then calls the
 * completion that leads to handOverExport. A refusal on the way ends the attempt without calling
 * that completion. Choosers and questions may answer after the dialog is gone, so their callbacks
 * hold weak references.
 */
#include "TabbedExportDialogComponent.h"
#include "App/ApplicationHelpers.h"
#include "App/Devices/DeviceReadiness.h"
#include "App/Dialogs/BrevaneDialogWindow.h"
#include "App/Files/ProjectFiles.h"
#include "Export/ExportCardPreparation.h"
#include "ExportSizeEstimate.h"
#include "Export/Jobs/PolyFileExportJob.h"
#include "Export/Jobs/WavFilesExportJob.h"
#include "Project/MissingAudioFiles.h"
#include "Project/Project.h"

#include <sys/stat.h>

namespace Brevane
{

namespace
{
    constexpr float designWidth = 654.0f;

    /** "  <path>\n" per file, in order. */
    juce::String listFileNames (const juce::Array<juce::File>& files)
    {
        juce::String list;

        for (auto& f : files)
            list << "  " << f.getFullPathName() << "\n";

        return list;
    }

    /** A file the user marked read-only (no write permission for anyone, which
        even a superuser's export must respect) or that this process cannot write. */
    bool isReadOnlyFile (const juce::File& f)
    {
        if (! f.existsAsFile())
            return false;

        struct stat info;

        // The mode bits are tested before the access check because a superuser passes the latter
        // even for a read-only file: mode 0444 has none of the three write bits and counts as
        // read-only.
        if (stat (f.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return true;

        return ! f.hasWriteAccess();
    }

    juce::String projectBaseName()
    {
        if (auto project = getCurrentProject())
            return project->getFile().getFileNameWithoutExtension();

        // With no project open the suggested file name is the extension alone.
        return {};
    }
}

TabbedExportDialogComponent::Services TabbedExportDialogComponent::Services::forApplication (tracktion_engine::Engine& engine)
{
    Services s;

    s.showWarning = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, message);
    };

    s.askOkCancel = [] (const juce::String& question, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, {}, question,
                                            TRANS ("OK"), TRANS ("Cancel"), nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int result)
                                            {
                                                // The box gives 1 for OK and 0 for Cancel.
                                                if (answer != nullptr)
                                                    answer (result != 0);
                                            }));
    };

    s.chooseFile = getNativeExportFileChooser();
    s.connectedModel = getConnectedModelOfApplication();
    s.checkCardReady = [] { return checkDeviceReady (true); };

    // Both card functions share this one object, so releaseCard acts on the same preparation that
    // prepareCard started, and it lives as long as either function does. showWarning has to be
    // assigned before this line, since it is passed on here.
    auto card = std::make_shared<ExportCardPreparation> (engine, getKettoraManager(), s.showWarning);
    s.prepareCard = [card] (std::function<void (const juce::File&)> onReady) { card->prepare (std::move (onReady)); };
    s.releaseCard = [card] { card->release(); };
    s.estimateSize = [] (const tracktion_engine::Edit& e, const ExportOption& o) { return estimateExportSize (e, o); };
    s.polyFilePartCount = [] (const tracktion_engine::Edit& e, const ExportOption& o) { return getPolyFilePartCount (e, o); };
    // Set before wavFilesTargets below, which captures its own copy of the name.
    s.baseName = projectBaseName();

    // The files the per-track export writes, listed in track order.
    s.wavFilesTargets = [base = s.baseName] (tracktion_engine::Edit& e, const juce::File& folder)
    {
        auto targets = getWavFilesTargets (e, juce::URL (folder), base);
        juce::Array<juce::File> files;

        // Walking the tracks instead of the map is what gives the order; a track without an entry
        // in the map adds no file.
        for (auto& entry : EditOperations::getTracksWithClips (e))
        {
            auto found = targets.find (entry.track);

            if (found != targets.end())
                files.add (found->second.getLocalFile());
        }

        return files;
    };
    s.startFolder = juce::File::getCurrentWorkingDirectory();
    return s;
}

TabbedExportDialogComponent::TabbedExportDialogComponent (tracktion_engine::Edit& e, OnExport handler)
    : TabbedExportDialogComponent (e, std::move (handler), Services::forApplication (e.engine))
{
}

TabbedExportDialogComponent::TabbedExportDialogComponent (tracktion_engine::Edit& e, OnExport handler, Services s)
    : edit (e), services (std::move (s))
{
    // Without a source the model is -1, the value for no connected mixer.
    auto model = services.connectedModel != nullptr ? services.connectedModel() : -1;
    service = std::make_unique<ExportOptionUpdateService> (ExportOption::createDefault (model));
    service->addListener (this);

    // The strip and the pages keep the service's plain pointer, so the service has to exist before
    // any of them.
    commonStrip = std::make_unique<CommonControlComponent> (service.get());
    addAndMakeVisible (*commonStrip);

    onExport = std::move (handler);

    tabBar = std::make_unique<BrevaneTabbedButtonBar> (juce::TabbedButtonBar::TabsAtLeft, juce::Colours::white, 35);
    auto& bar = tabBar->getTabbedButtonBar();
    const juce::Colour tabColour (0xffd3d3d3);
    bar.addTab (TRANS ("Stereo Mix"), tabColour, 0);
    bar.addTab (TRANS ("Poly file"), tabColour, 1);
    bar.addTab (TRANS ("wav files"), tabColour, 2);
    addAndMakeVisible (*tabBar);

    stereoMix = std::make_unique<StereoMixSetting> (service.get());
    polyFile = std::make_unique<PolyFileSetting> (service.get(), services.connectedModel);
    wavFiles = std::make_unique<WavFilesSetting> (service.get());

    for (auto* page : { &getTabContent (0), &getTabContent (1), &getTabContent (2) })
        addAndMakeVisible (page);

    tabBar->onCurrentTabChanged = [this] (int index)
    {
        if (! juce::isPositiveAndBelow (index, 3))
            return;

        // All three pages stay visible on top of each other; switching tabs only changes which one
        // is in front.
        getTabContent (index).toFront (true);
        // The page just raised now covers the strip. resized puts the strip back in front and
        // moves it to the height that suits the current export type.
        resized();
    };

    bar.setCurrentTabIndex (0);
    // Raised explicitly, so the first page is in front even if selecting tab 0 reported no change.
    stereoMix->toFront (true);

    commonStrip->onExecute = [this] { onExecute(); };

    // Comes last because resized uses the tab bar and all three pages as soon as the strip exists.
    setSize (654, 508);
}

TabbedExportDialogComponent::~TabbedExportDialogComponent()
{
    // The order matters: notifications to this dialog stop first, then the callbacks that capture
    // it or its caller are dropped, then the strip and pages go. The service is destroyed last
    // because they still point to it.
    service->removeListener (this);
    tabBar->onCurrentTabChanged = nullptr;
    onExport = nullptr;
    commonStrip.reset();
    wavFiles.reset();
    polyFile.reset();
    stereoMix.reset();
    tabBar.reset();
    service.reset();
}

juce::Component& TabbedExportDialogComponent::getTabContent (int index)
{
    if (index == 1)  return *polyFile;
    if (index == 2)  return *wavFiles;
    // Any index other than 1 or 2 gives the stereo mix page.
    return *stereoMix;
}

void TabbedExportDialogComponent::exportOptionUpdated (const ExportOption& option)
{
    // The estimate is made for the record passed in, on every notification; without an estimating
    // service the label keeps what it shows.
    if (commonStrip != nullptr && services.estimateSize != nullptr)
        commonStrip->setEstimatedSize (services.estimateSize (edit, option));
}

void TabbedExportDialogComponent::resized()
{
    // Covers a resize that arrives before the constructor has made the strip.
    if (commonStrip == nullptr)
        return;

    auto s = (float) getWidth() / designWidth;
    auto scaled = [s] (float v) { return juce::roundToInt (v * s); };
    auto tabWidth = scaled (150.0f);
    auto stripHeight = scaled (108.0f);

    tabBar->setBounds (0, 0, tabWidth, getHeight());

    for (int i = 0; i < 3; ++i)
        getTabContent (i).setBounds (tabWidth, 0, getWidth() - tabWidth, getHeight() - stripHeight);

    auto& o = service->option;
    // The strip's top depends on how much the page above it holds. At the design width of 654 an
    // MP4 mix puts it from 383 to 491, other stereo mixes from 328 to 436 and the remaining types
    // from 266 to 374. The pages reach down to 400 at the initial size, so the strip overlaps them
    // and must be in front.
    auto top = o.exportType != ExportOption::stereoMix ? 266.0f
             : o.stereoMixFormat == ExportOption::mp4 ? 383.0f : 328.0f;

    commonStrip->setBounds (tabWidth, scaled (top), getWidth() - tabWidth, stripHeight);
    // setBounds lays the strip out only when its size changes, but a change of type may just move
    // it, so the layout is requested explicitly.
    commonStrip->resized();
    commonStrip->toFront (false);
}

void TabbedExportDialogComponent::warn (const juce::String& message) const
{
    if (services.showWarning != nullptr)
        services.showWarning (message);
}

juce::String TabbedExportDialogComponent::getDefaultFileName (const juce::String& extension) const
{
    return services.baseName + extension;
}

void TabbedExportDialogComponent::onExecute()
{
    if (edit.getLength() == 0.0)
    {
        warn (TRANS ("There's no data to export"));
        return;
    }

    juce::WeakReference<TabbedExportDialogComponent> safeThis (this);

    // Run either at once or when the question about unreadable files is answered. The record is
    // read at that moment, not when Execute was pressed, and the weak reference makes a late
    // answer harmless once the dialog is gone.
    auto go = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->execute (safeThis->service->option, [safeThis] (const ExportOption& option, const juce::URL& target)
            {
                if (safeThis != nullptr)
                    safeThis->handOverExport (option, target);
            });
    };

    // Regions whose audio files are gone would export as silence: the user decides.
    const auto unreadable = findUnreadableAudioFiles (edit);

    if (unreadable.isEmpty())
        return go();

    // With no way to ask, the export does not start.
    if (services.askOkCancel != nullptr)
        services.askOkCancel (getUnreadableFilesQuestionBeforeExport (unreadable), [go] (bool ok) { if (ok) go(); });
}

void TabbedExportDialogComponent::handOverExport (const ExportOption& option, const juce::URL& target)
{
    if (onExport != nullptr)
        onExport (option, target);

    // The window is dismissed only after the handler has received the options and target. Outside
    // a dialog window there is nothing to dismiss.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

// The completion is called only once a target is settled and any overwriting agreed to. When the
// user cancels or a check fails it is simply never called, so callers must not wait for it.
void TabbedExportDialogComponent::execute (const ExportOption& option, OnExport completion)
{
    switch (option.exportType)
    {
        case ExportOption::stereoMix:   executeStereoMix (option, std::move (completion)); break;
        case ExportOption::polyFile:    executePolyFile (option, std::move (completion)); break;
        case ExportOption::wavFiles:    executeWavFiles (option, std::move (completion)); break;
        default: break;
    }
}

void TabbedExportDialogComponent::executeStereoMix (const ExportOption& option, OnExport completion)
{
    if (option.stereoMixFormat == ExportOption::mp4)
    {
        auto& picture = option.pictureURL;

        // Checked before the chooser opens, so the user does not pick a target for a video that
        // has no picture.
        if (! (picture.isLocalFile() && picture.getLocalFile().existsAsFile()))
        {
            warn (TRANS ("Image file is not found."));
            return;
        }
    }

    // Any format other than WAV and MP3 is named as an MP4, and the chooser's pattern follows the
    // same extension.
    auto extension = option.stereoMixFormat == ExportOption::wav ? juce::String (".wav")
                   : option.stereoMixFormat == ExportOption::mp3 ? juce::String (".mp3") : juce::String (".mp4");

    ExportFileChoice choice;
    choice.title = TRANS ("Export Stereo Mix");
    choice.initialFileOrFolder = services.startFolder.getChildFile (getDefaultFileName (extension));
    choice.patterns = "*" + extension;
    choice.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting;
    choice.parent = this;

    juce::WeakReference<TabbedExportDialogComponent> safeThis (this);
    services.chooseFile (choice, [safeThis, option, completion] (const juce::URL& chosen)
    {
        if (safeThis == nullptr || chosen.isEmpty())
            return;

        if (chosen.isLocalFile())
        {
            auto file = chosen.getLocalFile();

            if (file.isDirectory())
            {
                safeThis->warn (TRANS ("Target path is not a file."));
                return;
            }

            // A file that does not exist yet counts as writable here, so a new name passes; a
            // target that is not local skips both checks.
            if (isReadOnlyFile (file))
            {
                safeThis->warn (TRANS ("Cannot write to the file."));
                return;
            }
        }

        completion (option, chosen);
    });
}

juce::Array<juce::File> TabbedExportDialogComponent::getNumberedPartFiles (const juce::File& target, int count)
{
    juce::Array<juce::File> parts;

    // Only the names are built here; confirmPolyFileTarget finds out which of them exist.
    for (auto& url : makeNumberedFileURLs (juce::URL (target), count))
        parts.add (url.getLocalFile());

    return parts;
}

void TabbedExportDialogComponent::executePolyFile (const ExportOption& option, OnExport completion)
{
    auto defaultName = getDefaultFileName (".wav");
    juce::WeakReference<TabbedExportDialogComponent> safeThis (this);

    if (option.transferToKettora)
    {
        // The card and the model are checked before prepareCard, so a mismatch ends here with
        // nothing to release.
        if (services.checkCardReady != nullptr && ! services.checkCardReady())
            return;

        auto model = services.connectedModel != nullptr ? services.connectedModel() : -1;

        // Layout 0 needs model 1 and any other layout needs model 0. Layout 0 with model 0 is
        // refused, layout 1 with model 0 goes on, and model -1 fails either way, which also covers
        // a mixer unplugged since the layout was chosen.
        if (option.polyFileFormat == 0 ? model != 1 : model != 0)
        {
            warn (option.polyFileFormat == 0 ? TRANS ("Kettora Lite is not connected.")
                                             : TRANS ("Kettora Prime is not connected."));
            polyFile->toFront (true);
            return;
        }

        if (services.prepareCard == nullptr)
            return;

        services.prepareCard ([safeThis, option, completion, defaultName] (const juce::File& cardRoot)
        {
            if (safeThis == nullptr)
                return;

            // An empty root ends the attempt without calling releaseCard.
            if (cardRoot == juce::File())
                return;

            auto target = cardRoot.getChildFile ("PODCAST").getChildFile (defaultName);
            // The last argument tells the confirmation that a prepared card is held and has to be
            // released if the user declines.
            safeThis->confirmPolyFileTarget (option, target, completion, true);
        });
        return;
    }

    auto parts = services.polyFilePartCount != nullptr ? services.polyFilePartCount (edit, option) : 1;

    ExportFileChoice choice;
    choice.title = TRANS ("Export PolyFile");
    choice.parent = this;

    // A single part asks for a file name, any other count for a folder. In the folder case the
    // name comes from the project: with the base name "Show" and the folder "/out", the target
    // becomes "/out/Show.wav", from which the part names are derived.
    if (parts == 1)
    {
        choice.initialFileOrFolder = services.startFolder.getChildFile (defaultName);
        choice.patterns = "*.wav";
        choice.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;
    }
    else
    {
        choice.initialFileOrFolder = services.startFolder;
        choice.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                     | juce::FileBrowserComponent::warnAboutOverwriting;
    }

    services.chooseFile (choice, [safeThis, option, completion, parts, defaultName] (const juce::URL& chosen)
    {
        if (safeThis == nullptr || chosen.isEmpty())
            return;

        // One part is written as "<name>_01.wav" beside the chosen file, so the
        // numbered parts there are what it replaces, as with several.
        auto target = parts == 1 ? chosen.getLocalFile() : chosen.getLocalFile().getChildFile (defaultName);
        safeThis->confirmPolyFileTarget (option, target, completion, false);
    });
}

// Shared by the card and the disk path. When onCard is set, a refusal releases the card, while
// agreement calls the completion with the card still held.
void TabbedExportDialogComponent::confirmPolyFileTarget (const ExportOption& option, const juce::File& target,
                                                         OnExport completion, bool onCard)
{
    // The export replaces every numbered part of this name, so whatever of an
    // earlier export is there is listed for the user to agree to first; on the
    // mixer's card these may be the mixer's own recordings. The export itself
    // replaces them, and only once its own parts are complete: a failed or
    // cancelled export leaves them all.
    juce::Array<juce::File> existing, folders;

    // All 99 numbers are looked at, not just the estimated count: if an earlier export left five
    // parts and the new one fills two, parts three to five are listed as well.
    for (auto& part : getNumberedPartFiles (target, 99))
    {
        if (part.isDirectory())
            folders.add (part);
        else if (part.exists())
            existing.add (part);
    }

    // Captures this directly because it is only called before this method returns; the later
    // answer to the question goes through the weak reference instead.
    auto giveUp = [this, onCard]
    {
        if (onCard && services.releaseCard != nullptr)
            services.releaseCard();
    };

    // A folder of a part's name is someone's data, never removed for an export.
    if (! folders.isEmpty())
    {
        warn (TRANS ("Cannot write to the path:") + "\n" + listFileNames (folders));
        giveUp();
        return;
    }

    if (existing.isEmpty())
    {
        completion (option, juce::URL (target));
        return;
    }

    // Existing files are not replaced without consent, so having no way to ask counts as a
    // refusal.
    if (services.askOkCancel == nullptr)
    {
        giveUp();
        return;
    }

    juce::WeakReference<TabbedExportDialogComponent> safeThis (this);
    auto question = TRANS ("Are you sure you want to overwrite or delete these files?") + "\n" + listFileNames (existing);

    services.askOkCancel (question, [safeThis, option, target, completion, onCard] (bool ok)
    {
        if (safeThis == nullptr)
            return;

        if (! ok)
        {
            if (onCard && safeThis->services.releaseCard != nullptr)
                safeThis->services.releaseCard();

            return;
        }

        completion (option, juce::URL (target));
    });
}

void TabbedExportDialogComponent::executeWavFiles (const ExportOption& option, OnExport completion)
{
    if (EditOperations::getTracksWithClips (edit).isEmpty())
    {
        warn (TRANS ("There's no tracks to export."));
        return;
    }

    ExportFileChoice choice;
    choice.title = TRANS ("Export Wav Files");
    choice.initialFileOrFolder = services.startFolder;
    choice.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                 | juce::FileBrowserComponent::warnAboutOverwriting;
    choice.parent = this;

    juce::WeakReference<TabbedExportDialogComponent> safeThis (this);
    services.chooseFile (choice, [safeThis, option, completion] (const juce::URL& chosen)
    {
        if (safeThis == nullptr || chosen.isEmpty())
            return;

        juce::Array<juce::File> targets;

        // The names depend on the chosen folder, so they can only be worked out once the chooser
        // has answered.
        if (safeThis->services.wavFilesTargets != nullptr)
            targets = safeThis->services.wavFilesTargets (safeThis->edit, chosen.getLocalFile());

        juce::Array<juce::File> readOnly, existing;

        for (auto& t : targets)
        {
            // A read-only file goes into both lists, but the read-only list is handled first.
            if (isReadOnlyFile (t))
                readOnly.add (t);

            if (t.exists())
                existing.add (t);
        }

        // One read-only target stops the whole export, so no partial set of tracks is started.
        if (! readOnly.isEmpty())
        {
            safeThis->warn (TRANS ("Cannot write to the path:") + "\n" + listFileNames (readOnly));
            return;
        }

        if (existing.isEmpty())
        {
            completion (option, chosen);
            return;
        }

        if (safeThis->services.askOkCancel == nullptr)
            return;

        safeThis->services.askOkCancel (TRANS ("Are you sure you want to overwrite these files?") + "\n" + listFileNames (existing),
                                        [safeThis, option, chosen, completion] (bool ok)
                                        {
                                            // Declining leaves the dialog as it was, ready for
                                            // another try.
                                            if (safeThis != nullptr && ok)
                                                completion (option, chosen);
                                        });
    });
}

// The dialog keeps a reference to the edit, so the edit must outlive it; the component itself is
// handed over to showModalDialog.
void showExportDialog (tracktion_engine::Edit& edit, TabbedExportDialogComponent::OnExport onExport)
{
    showModalDialog (TRANS ("Export"), std::make_unique<TabbedExportDialogComponent> (edit, std::move (onExport)));
}

} // namespace Brevane
