/*
 * Follows a running export job from a repeating timer and shows its progress in a bar. Cancelling
 * passes a request to the job and leaves the modal state, while the timer keeps polling until the
 * job's finished flag is set. The poll that sees the flag then stops the timer, hides the window
 * and posts its deletion, and the destructor reports the end through onFinished. The job is used
 * through a plain pointer on each tick, so it must outlive the dialog.
 */
#include "ExportProgressDialog.h"

namespace Brevane
{

ExportProgressDialogContent::ExportProgressDialogContent()
{
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (progressBar);

    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.onClick = [this] { if (onCancel != nullptr) onCancel(); };

    setSize (400, 200);
}

ExportProgressDialogContent::~ExportProgressDialogContent() = default;

void ExportProgressDialogContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto sideMargin = juce::roundToInt (0.05 * w), topMargin = juce::roundToInt (0.2 * h);
    const auto innerW = juce::jmax (0, w - 2 * sideMargin), innerH = juce::jmax (0, h - 2 * topMargin);
    const auto upper = innerH / 2;
    const auto rowH = juce::roundToInt (0.15 * h);
    const auto buttonW = juce::roundToInt (0.225 * w);

    // Each row is centred in its half of the area inside the margins: at 400 by 200 the bar gets
    // (20, 55, 360, 30) and the button (155, 115, 90, 30).
    progressBar.setBounds (sideMargin, topMargin + upper / 2 - rowH / 2, innerW, rowH);
    cancelButton.setBounds (sideMargin + innerW / 2 - buttonW / 2, upper + (innerH - upper) / 2 + topMargin - rowH / 2, buttonW, rowH);
}

//==============================================================================
ExportProgressDialog::ExportProgressDialog (const juce::String& title, IExportJobBase* j, std::function<void()> finished)
    : BrevaneDialogWindow (title, false),
      job (j),
      onFinished (std::move (finished))
{
    jassert (job != nullptr && onFinished != nullptr);
    setUsingNativeTitleBar (false);

    auto newContent = std::make_unique<ExportProgressDialogContent>();
    // Taken before the move below, which empties newContent; pollJob needs the pointer later.
    content = newContent.get();
    content->onCancel = [this] { closeButtonPressed(); };
    setContent (std::move (newContent));

    pollTimer.onTimer = [this] { pollJob(); };
    pollTimer.startTimer (pollIntervalMs);

    setAlwaysOnTop (true);
    centreAroundComponent (juce::TopLevelWindow::getActiveTopLevelWindow(), getWidth(), getHeight());
    setResizable (false, false);
}

ExportProgressDialog::~ExportProgressDialog()
{
    if (auto finished = std::move (onFinished))
        finished();

    pollTimer.stopTimer();
}

void ExportProgressDialog::closeButtonPressed()
{
    job->cancel();
    exitModalState (0);
}

void ExportProgressDialog::pollJob()
{
    // A tick after the closing one must not post a second deletion.
    if (closing)
        return;

    if (job->finished.load())
    {
        closing = true;
        pollTimer.stopTimer();
        exitModalState (0);
        setVisible (false);

        // Deleted from a message of its own, not from inside its own timer's callback.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ExportProgressDialog> (this)]
        {
            delete safe.getComponent();
        });
        return;
    }

    const auto value = (double) job->getCurrentTaskProgress();

    // An unchanged value costs no repaint, although the timer ticks ten times a second.
    if (value != content->progress)
    {
        content->progress = value;
        content->progressBar.repaint();
        ++numProgressRepaints;
    }
}

} // namespace Brevane
