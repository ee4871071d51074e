#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

class EditPanel;
struct HttpRequestSlot;
class Project;
class ProjectPanel;

/** Holds the edit screen. */
class MainPanel  : public juce::Component
{
public:
    MainPanel();
    ~MainPanel() override;

    void resized() override;

    std::unique_ptr<EditPanel> editPanel;

    JUCE_DECLARE_NON_COPYABLE (MainPanel)
};

/** The main window's content: the edit screen with the start screen on top of
    it, one visible at a time; connects both to the project manager and asks
    about unsaved changes before a project closes or the program quits. */
class MainComponent  : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void resized() override;

    /** Stops a recording, then (on a later turn of the message loop) asks whether
        to save a changed project; calls `then` with true to go on. */
    static void saveChangesThen (std::function<void (bool)> then);

    /** The question itself: 1 Save, 2 Discard changes, 0 Cancel. */
    static void askToSaveChanges (std::shared_ptr<Project>, std::function<void (bool)> then);

    /** Replaces the question box (tests): receives the callback that takes the answer. */
    static std::function<void (std::function<void (int)>)> saveQuestionOverride;

    /** Replaces the warning boxes (tests). */
    static std::function<void (const juce::String&)> warningOverride;

    /** Shows a warning box, or hands the text to warningOverride. */
    static void showWarning (const juce::String&);

    bool isStartScreenShowing() const;

    /** Fetches the update information in a new request slot and shows its
        notices when it arrives; offline or on any failure nothing shows. */
    void startUpdateCheck();

    std::unique_ptr<ProjectPanel> projectPanel;
    std::unique_ptr<MainPanel> mainPanel;

    /** Every web request started here; a request still running when the
        component goes is stopped with it. */
    std::vector<std::unique_ptr<HttpRequestSlot>> webRequests;

    static constexpr int defaultWidth = 1280, defaultHeight = 800;

private:
    void showStartScreen (bool shouldShow);

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};

} // namespace Brevane
