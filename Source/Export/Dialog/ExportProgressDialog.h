#pragma once

#include "App/AnyTimer.h"
#include "App/Dialogs/BrevaneDialogWindow.h"
#include "Export/Jobs/ExportJob.h"

namespace Brevane
{

/** A progress bar with "Cancel" below it. */
class ExportProgressDialogContent  : public juce::Component
{
public:
    ExportProgressDialogContent();
    ~ExportProgressDialogContent() override;

    void resized() override;

    std::function<void()> onCancel;

    /** Shown by the bar; message thread only. */
    double progress = 0.0;

    juce::TextButton cancelButton;
    juce::ProgressBar progressBar { progress };

    JUCE_DECLARE_NON_COPYABLE (ExportProgressDialogContent)
};

/** Shows an export job's progress until the job has finished, then closes and
    deletes itself; its destructor calls onFinished. Cancel (the button, the
    close button or Escape) only asks the job to stop: the dialog stays until
    the job has wound down. It never owns, starts or removes the job. */
class ExportProgressDialog  : public BrevaneDialogWindow
{
public:
    ExportProgressDialog (const juce::String& title, IExportJobBase* job, std::function<void()> onFinished);
    ~ExportProgressDialog() override;

    void closeButtonPressed() override;

    /** The poll timer's tick: closes once the job has finished, else shows its progress. */
    void pollJob();

    ExportProgressDialogContent& getContentComponent() const noexcept  { return *content; }

    /** How often the bar has been repainted for a new value. */
    int getNumProgressRepaints() const noexcept     { return numProgressRepaints; }

    static constexpr int pollIntervalMs = 100;

private:
    IExportJobBase* job;
    ExportProgressDialogContent* content = nullptr;
    std::function<void()> onFinished;
    AnyTimer pollTimer;
    bool closing = false;
    int numProgressRepaints = 0;

    JUCE_DECLARE_NON_COPYABLE (ExportProgressDialog)
};

} // namespace Brevane
