#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "Engine/tracktion_engine.h"
#include "ExportOption.h"
#include "ExportFileChoice.h"
#include "ExportOptionTabs.h"

namespace Brevane
{

/** The content of the "Export" dialog: tabs for the stereo mix, the poly file
    and the wav files on the left, their option pages, and the common strip.
    "Execute" checks the edit and the chosen export, asks where it goes,
    confirms overwriting and hands the record and the target to onExport; the
    export itself is started by whoever opened the dialog. */
class TabbedExportDialogComponent  : public juce::Component,
                                     public ExportOptionUpdateService::Listener
{
public:
    using OnExport = std::function<void (const ExportOption&, const juce::URL& target)>;

    /** How the dialog reaches the user, the mixer and the disk. The defaults
        (forApplication) are the application's; tests answer in their place. */
    struct Services
    {
        std::function<void (const juce::String& message)> showWarning;
        std::function<void (const juce::String& question, std::function<void (bool ok)>)> askOkCancel;
        ExportFileChooser chooseFile;
        ConnectedModelSource connectedModel;

        /** The gate before writing to the mixer's card; tells the user why not. */
        std::function<bool()> checkCardReady;

        /** Makes the mixer's card writable and calls back on the message thread
            with its root folder, or with an empty file when it could not be
            prepared (the user has then been told). */
        std::function<void (std::function<void (const juce::File& cardRoot)>)> prepareCard;

        /** Gives the card back to the mixer, when an export to it does not go ahead. */
        std::function<void()> releaseCard;

        /** The files a per-track export writes into a folder, in track order. */
        std::function<juce::Array<juce::File> (tracktion_engine::Edit&, const juce::File& folder)> wavFilesTargets;

        /** The expected size of an export, and the parts a poly file is split into. */
        std::function<juce::int64 (const tracktion_engine::Edit&, const ExportOption&)> estimateSize;
        std::function<int (const tracktion_engine::Edit&, const ExportOption&)> polyFilePartCount;

        /** The name the exported files are called after (the project's). */
        juce::String baseName;

        /** Where every chooser starts. */
        juce::File startFolder;

        static Services forApplication (tracktion_engine::Engine&);
    };

    /** The dialog as the application shows it. */
    TabbedExportDialogComponent (tracktion_engine::Edit&, OnExport);
    TabbedExportDialogComponent (tracktion_engine::Edit&, OnExport, Services);
    ~TabbedExportDialogComponent() override;

    void exportOptionUpdated (const ExportOption&) override;
    void resized() override;

    /** The "Execute" button. */
    void onExecute();

    /** The checks and questions of one export; calls the completion only once
        a target is settled and confirmed. */
    void execute (const ExportOption&, OnExport completion);

    /** Gives the record and target to onExport and closes the dialog's window. */
    void handOverExport (const ExportOption&, const juce::URL& target);

    ExportOptionUpdateService& getService() noexcept        { return *service; }
    BrevaneTabbedButtonBar& getTabBar() noexcept            { return *tabBar; }
    CommonControlComponent& getCommonStrip() noexcept       { return *commonStrip; }
    StereoMixSetting& getStereoMixPage() noexcept           { return *stereoMix; }
    PolyFileSetting& getPolyFilePage() noexcept             { return *polyFile; }
    WavFilesSetting& getWavFilesPage() noexcept             { return *wavFiles; }

    /** The parts a poly file of that target is split into: "<name>_NN.wav"
        beside it, for NN from 1 to count. */
    static juce::Array<juce::File> getNumberedPartFiles (const juce::File& target, int count);

private:
    tracktion_engine::Edit& edit;
    Services services;
    std::unique_ptr<ExportOptionUpdateService> service;
    std::unique_ptr<CommonControlComponent> commonStrip;
    OnExport onExport;
    std::unique_ptr<BrevaneTabbedButtonBar> tabBar;
    std::unique_ptr<StereoMixSetting> stereoMix;
    std::unique_ptr<PolyFileSetting> polyFile;
    std::unique_ptr<WavFilesSetting> wavFiles;

    juce::Component& getTabContent (int index);
    juce::String getDefaultFileName (const juce::String& extension) const;
    void warn (const juce::String&) const;

    void executeStereoMix (const ExportOption&, OnExport);
    void executePolyFile (const ExportOption&, OnExport);
    void executeWavFiles (const ExportOption&, OnExport);
    void confirmPolyFileTarget (const ExportOption&, const juce::File& target, OnExport, bool onCard);

    JUCE_DECLARE_WEAK_REFERENCEABLE (TabbedExportDialogComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedExportDialogComponent)
};

/** Opens the export dialog for the edit in a modal dialog window titled "Export". */
void showExportDialog (tracktion_engine::Edit&, TabbedExportDialogComponent::OnExport);

} // namespace Brevane
