/*
 * Shows a small modal window with a progress bar and, for jobs that can be stopped, a Cancel
 * button. A new value goes into an atomic on the caller's thread, then travels in a posted message
 * to the content, where the bar picks it up. Cancel calls the same handler as the window's close
 * button, which ends the modal state before running the cancel action.
 */
#include "ProgressDialog.h"

namespace Brevane
{

//==============================================================================
ProgressDialogContent::ProgressDialogContent (bool canCancel)
    : cancellable (canCancel)
{
    // Without this the button still gets its text and bounds, but has no parent and so never
    // appears.
    if (cancellable)
        addAndMakeVisible (cancelButton);

    addAndMakeVisible (progressBar);

    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.onClick = [this] { if (onCancel != nullptr) onCancel(); };

    setSize (400, 200);
}

ProgressDialogContent::~ProgressDialogContent() = default;

void ProgressDialogContent::resized()
{
    auto w = getWidth(), h = getHeight();

    // At 400 by 200 the margins are 20 and 40, leaving 360 by 120. With a button, each half is 60
    // high and barH is 30, so the bar sits at y 55 and the 90 wide button at x 155, y 115.
    auto mx = (int) (0.05 * w), my = (int) (0.2 * h);
    auto innerW = juce::jmax (w - 2 * mx, 0), innerH = juce::jmax (h - 2 * my, 0);

    // Without a button the bar sits in the middle of the whole inner area.
    auto top = cancellable ? innerH / 2 : innerH;
    auto barH = (int) (0.15 * h);
    auto buttonW = (int) (0.225 * w);

    progressBar.setBounds (mx, my + top / 2 - barH / 2, innerW, barH);
    cancelButton.setBounds (mx + innerW / 2 - buttonW / 2, my + top + (innerH - top) / 2 - barH / 2, buttonW, barH);
}

//==============================================================================
ProgressDialog::ProgressDialog (const juce::String& title, std::function<void()> cancelAction, bool canCancel)
    : BrevaneDialogWindow (title, false),
      onCancel (std::move (cancelAction)),
      cancellable (canCancel)
{
    setUsingNativeTitleBar (false);

    auto newContent = std::make_unique<ProgressDialogContent> (cancellable);
    content = newContent.get();
    weakContent = content;
    setContent (std::move (newContent));

    content->onCancel = [this] { closeButtonPressed(); };

    setAlwaysOnTop (true);
    centreAroundComponent (juce::TopLevelWindow::getActiveTopLevelWindow(), getWidth(), getHeight());
    setResizable (false, false);
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::setProgress (double value)
{
    // exchange returns the previous value, so repeating a value posts nothing and leaves the
    // counter alone.
    if (progress.exchange (value) == value)
        return;

    ++numPostedRepaints;

    // The value travels with the post, so the bar's own reads stay on the message thread.
    juce::MessageManager::callAsync ([target = weakContent, value]
    {
        if (auto* c = target.get())
        {
            c->progress = value;
            c->repaint();
        }
    });
}

double ProgressDialog::getProgress() const noexcept
{
    return progress.load();
}

void ProgressDialog::closeButtonPressed()
{
    // A job that can't be stopped keeps its dialog up until the owner ends the modal state.
    if (! cancellable)
        return;

    exitModalState (0);

    if (onCancel != nullptr)
        onCancel();
}

} // namespace Brevane
