#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "AudioFilePlayer.h"
#include "AudioThumbnailComponent.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

class FileTreeComponent;

/** Every audio file an edit has used since it was watched: the sources of its
    regions then, and of every region added or re-pointed afterwards. Undo can
    only bring back what was there at some point, so a file not in this set is
    reachable through no undo step. */
class EditSourceHistory  : private juce::ValueTree::Listener
{
public:
    EditSourceHistory() = default;
    ~EditSourceHistory() override;

    /** Starts over with the edit's present regions; nullptr forgets everything. */
    void watch (std::shared_ptr<tracktion_engine::Edit>);

    bool contains (const juce::File&) const;

private:
    std::shared_ptr<tracktion_engine::Edit> edit;
    juce::ValueTree state;
    juce::Array<juce::File> files;

    void addSourcesBelow (const juce::ValueTree&);
    void addSource (const juce::ValueTree& clip);

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override    { addSourcesBelow (child); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    JUCE_DECLARE_NON_COPYABLE (EditSourceHistory)
};

//==============================================================================
/** The strip below the File List's tree: name, length and date of the selected
    audio file, its waveform, play/pause and delete. It follows the tree's
    selection and edits nothing of the project. */
class AudioFilePreviewComponent  : public juce::Component,
                                   public juce::FileBrowserListener,
                                   public juce::ChangeListener
{
public:
    AudioFilePreviewComponent (FileTreeComponent&, tracktion_engine::Engine&);
    ~AudioFilePreviewComponent() override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override  {}
    void fileDoubleClicked (const juce::File&) override                     {}
    void browserRootChanged (const juce::File&) override                    {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override         { updateDisplay(); }

    void updateDisplay();
    void togglePlayback();

    /** Asks first; deleteSelectedFile follows an agreement. */
    void confirmDelete();

    /** Deletes the tree's selected file unless the project still needs it:
        a region or pad plays it, the project keeps it as referenced, or an undo
        step could bring back a region of it. Returns whether it was deleted. */
    bool deleteSelectedFile();

    void resized() override;

    /** "hh:mm:ss" of whole seconds. */
    static juce::String formatDuration (double seconds);

    /** The file's time as "dd-mm-yyyy hh:mm" in local time. */
    static juce::String formatDate (juce::Time);

    /** The regions' history the delete check also asks (set by the File List panel). */
    EditSourceHistory sourceHistory;

    /** Whether a file is in use; the project's own test plus the history unless a test replaces it. */
    std::function<bool (const juce::File&)> isInUse;

    /** Where the delete question goes: an alert box unless a test answers it. */
    static std::function<void (const juce::String& text, std::function<void (bool)> answer)> askDeleteOverride;

    std::unique_ptr<juce::Label> nameLabel, durationLabel, dateLabel;
    juce::DrawableButton playButton { "Preview", juce::DrawableButton::ImageFitted };
    juce::DrawableButton deleteButton { "Delete", juce::DrawableButton::ImageFitted };
    AudioFilePlayer player;
    AudioThumbnailComponent thumbnail;
    FileTreeComponent& tree;
    tracktion_engine::AudioFileInfo fileInfo;

private:
    void showNothing();

    JUCE_DECLARE_NON_COPYABLE (AudioFilePreviewComponent)
};

} // namespace Brevane
