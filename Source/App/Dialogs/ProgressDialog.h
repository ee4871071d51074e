#pragma once

#include "BrevaneDialogWindow.h"
#include <atomic>

namespace Brevane
{

/** The content of the progress dialog: a progress bar and, when the job can be
    stopped, a "Cancel" button below it. */
class ProgressDialogContent  : public juce::Component
{
public:
    explicit ProgressDialogContent (bool cancellable);
    ~ProgressDialogContent() override;

    void resized() override;

    std::function<void()> onCancel;

    /** Read by the progress bar; written on the message thread only. */
    double progress = 0.0;

    juce::TextButton cancelButton;
    juce::ProgressBar progressBar { progress };

private:
    bool cancellable;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProgressDialogContent)
    JUCE_DECLARE_NON_COPYABLE (ProgressDialogContent)
};

/** The small modal window shown while a background job runs. Its owner keeps it
    in a shared pointer, shows it with enterModalState (true, nullptr, false) and
    deletes it when the job has finished. */
class ProgressDialog  : public BrevaneDialogWindow
{
public:
    ProgressDialog (const juce::String& title, std::function<void()> onCancel, bool cancellable);
    ~ProgressDialog() override;

    /** Callable from any thread; the display follows on the message thread. */
    void setProgress (double value);
    double getProgress() const noexcept;

    /** The close button, Escape and "Cancel": when cancellable, ends the modal
        state with 0 and calls onCancel; otherwise does nothing. */
    void closeButtonPressed() override;

    ProgressDialogContent& getContentComponent() const noexcept     { return *content; }

    /** How many repaints setProgress has posted so far. */
    int getNumPostedRepaints() const noexcept                       { return numPostedRepaints.load(); }

    std::function<void()> onCancel;

private:
    bool cancellable;
    ProgressDialogContent* content = nullptr;

    // Made on the message thread, copied by the job threads' posts, so a post
    // that runs after the dialog has gone touches nothing.
    juce::WeakReference<ProgressDialogContent> weakContent;
    std::atomic<double> progress { 0.0 };
    std::atomic<int> numPostedRepaints { 0 };

    JUCE_DECLARE_NON_COPYABLE (ProgressDialog)
};

} // namespace Brevane
