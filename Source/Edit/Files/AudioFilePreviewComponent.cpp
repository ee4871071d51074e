/*
 * Previews the file selected in the file tree, with its name, length, date and waveform, and lets
 * the user play or delete it. A selection change loads or unloads the player, and updateDisplay
 * then derives what is visible from the player's state instead of from the tree. Deleting goes
 * through a question and an in-use check, which also consults a history of the source files seen
 * in the watched edit. That history only grows until another edit is watched.
 */
#include "AudioFilePreviewComponent.h"
#include "FileTreeComponent.h"
#include "App/Widgets/ButtonImages.h"
#include "App/Files/ProjectFiles.h"

namespace te = tracktion_engine;

namespace Brevane
{

EditSourceHistory::~EditSourceHistory()
{
    watch (nullptr);
}

void EditSourceHistory::watch (std::shared_ptr<te::Edit> newEdit)
{
    // The listener comes off the old tree before state is replaced; afterwards there would be no
    // handle left to remove it from. Passing null just stops watching and empties the list.
    if (state.isValid())
        state.removeListener (this);

    files.clear();
    edit = std::move (newEdit);
    state = edit != nullptr ? edit->state : juce::ValueTree();

    if (state.isValid())
    {
        state.addListener (this);
        // Collects the sources already in the edit, since the listener reports only later changes.
        addSourcesBelow (state);
    }
}

bool EditSourceHistory::contains (const juce::File& file) const
{
    return files.contains (file);
}

void EditSourceHistory::addSourcesBelow (const juce::ValueTree& tree)
{
    // The tree itself is tested as well as its children, so this works for a single clip as well
    // as for a whole edit, with clips at any depth.
    if (te::Clip::isClipState (tree))
        addSource (tree);

    for (const auto& child : tree)
        addSourcesBelow (child);
}

void EditSourceHistory::addSource (const juce::ValueTree& clip)
{
    const auto source = clip.getProperty (te::IDs::source).toString();

    // A clip may have no source yet, and a source may resolve to no file; neither is recorded.
    if (edit != nullptr && source.isNotEmpty())
        if (auto file = te::SourceFileReference::findFileFromString (*edit, source); file != juce::File())
            files.addIfNotAlreadyThere (file);
}

void EditSourceHistory::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Listening at the root is enough, as a ValueTree also reports changes in its subtrees. The
    // previous source stays in the list, so a file that undo could bring back still counts as
    // used.
    if (property == te::IDs::source && te::Clip::isClipState (tree))
        addSource (tree);
}

//==============================================================================
std::function<void (const juce::String&, std::function<void (bool)>)> AudioFilePreviewComponent::askDeleteOverride;

AudioFilePreviewComponent::AudioFilePreviewComponent (FileTreeComponent& t, te::Engine& engine)
    : player (engine),
      thumbnail (player.formatManager, player.transportSource),
      tree (t),
      fileInfo (engine)
{
    auto makeLabel = [this] (juce::Justification justification)
    {
        auto label = std::make_unique<juce::Label>();
        label->setFont (juce::Font (18.0f, juce::Font::plain));
        label->setJustificationType (justification);
        addAndMakeVisible (*label);
        return label;
    };

    nameLabel = makeLabel (juce::Justification::centredLeft);
    durationLabel = makeLabel (juce::Justification::centred);
    dateLabel = makeLabel (juce::Justification::centredRight);

    setButtonImages (playButton, "Icons/FileList_Play_Normal.png", "Icons/FileList_Play_Over.png", "Icons/FileList_Play_Over.png", {},
                     "Icons/FileList_Pause_Normal.png", "Icons/Filelist_Pause_Over.png", "Icons/Filelist_Pause_Over.png", {});
    playButton.setButtonText (">");
    playButton.onClick = [this] { togglePlayback(); };

    setButtonImages (deleteButton, "Icons/FileList_Delete_Normal.png", "Icons/FileList_Delete_Over.png", "Icons/FileList_Delete_Over.png", {},
                     {}, {}, {}, {});
    deleteButton.setButtonText ("Del");
    deleteButton.onClick = [this] { confirmDelete(); };

    // A replaceable function: deleteSelectedFile calls it for the check and treats an empty one as
    // nothing being in use.
    isInUse = [this] (const juce::File& file)
    {
        return isFileInUse (file.getFullPathName()) || sourceHistory.contains (file);
    };

    player.addChangeListener (this);
    tree.addListener (this);

    addAndMakeVisible (playButton);
    addAndMakeVisible (deleteButton);
    addAndMakeVisible (thumbnail);

    // Nothing is loaded yet, so this hides the buttons and the waveform made visible above.
    updateDisplay();
}

AudioFilePreviewComponent::~AudioFilePreviewComponent()
{
    tree.removeListener (this);
    // Stopping posts a change message that arrives later; removing the listener straight
    // afterwards keeps it from reaching this object during or after its destruction.
    player.stop();
    player.removeChangeListener (this);
}

void AudioFilePreviewComponent::selectionChanged()
{
    auto stopAndUnload = [this]
    {
        if (player.transportSource.isPlaying())
            player.stop();

        player.setFile (juce::URL());
    };

    // A loaded file that has vanished from the disk is unloaded before the selection is looked at.
    if (player.currentURL.isLocalFile() && ! player.currentURL.getLocalFile().existsAsFile())
    {
        stopAndUnload();
        return;
    }

    auto selected = tree.getSelectedFile (0);

    if (selected.existsAsFile())
    {
        juce::URL url (selected);

        // Selecting the loaded file again leaves its playback and position alone.
        if (player.currentURL == url)
            return;

        if (player.transportSource.isPlaying())
            player.stop();

        player.setFile (url);
        return;
    }

    // Reached when nothing, or something other than an existing file such as a folder, is
    // selected.
    stopAndUnload();
}

void AudioFilePreviewComponent::showNothing()
{
    nameLabel->setText ({}, juce::dontSendNotification);
    durationLabel->setText ({}, juce::dontSendNotification);
    dateLabel->setText ({}, juce::dontSendNotification);
    thumbnail.setFile (juce::URL());
    thumbnail.setVisible (false);
    playButton.setVisible (false);
    deleteButton.setVisible (false);
}

void AudioFilePreviewComponent::updateDisplay()
{
    const bool loaded = player.currentAudioFileSource != nullptr;
    playButton.setVisible (loaded);

    if (loaded)
        playButton.setToggleState (player.transportSource.isPlaying(), juce::dontSendNotification);

    // The player clears its URL before each load and sets it only on success, so an unreadable
    // file also ends up here.
    if (player.currentURL.isEmpty())
    {
        showNothing();
        return;
    }

    auto file = player.currentURL.getLocalFile();
    // The engine pointer is taken from the old info before that is overwritten, which is why
    // fileInfo is constructed with an engine even when there is no file.
    fileInfo = te::AudioFile (*fileInfo.engine, file).getInfo();

    if (! fileInfo.wasParsedOk)
    {
        showNothing();
        return;
    }

    nameLabel->setText (file.getFileName(), juce::dontSendNotification);
    durationLabel->setText (formatDuration (fileInfo.getLengthInSeconds()), juce::dontSendNotification);
    dateLabel->setText (formatDate (file.getLastModificationTime()), juce::dontSendNotification);
    thumbnail.setFile (player.currentURL);
    thumbnail.setVisible (true);
    playButton.setVisible (true);
    deleteButton.setVisible (true);
}

// Paused 4 seconds into a 10-second file, playback goes on from 4. Once the stream has finished,
// or at position 0, canResume is false and it starts from the beginning.
void AudioFilePreviewComponent::togglePlayback()
{
    if (player.transportSource.isPlaying())
        player.stop();
    else if (player.canResume())
        player.start();
    else
        player.playFromStart();
}

void AudioFilePreviewComponent::confirmDelete()
{
    // The answer may come after this component has been deleted; the safe pointer is null by then
    // and the answer is dropped.
    juce::Component::SafePointer<AudioFilePreviewComponent> safeThis (this);
    auto answer = [safeThis] (bool ok)
    {
        if (ok && safeThis != nullptr)
            safeThis->deleteSelectedFile();
    };

    const auto text = TRANS ("Are you sure you want to delete the file?\nFiles in use will not be deleted.");

    if (askDeleteOverride != nullptr)
    {
        askDeleteOverride (text, answer);
        return;
    }

    // This returns at once and the callback delivers the answer. The OK button, here labelled
    // Delete, gives 1; other results count as a refusal.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, {}, text, TRANS ("Delete"), TRANS ("Cancel"),
                                        nullptr, juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }));
}

bool AudioFilePreviewComponent::deleteSelectedFile()
{
    auto file = tree.getSelectedFile (0);

    // False here means nothing was touched: no selection, not an existing file, or a file in use.
    if (file == juce::File() || ! file.existsAsFile() || (isInUse != nullptr && isInUse (file)))
        return false;

    // The player lets go of the file first: it may still be reading it.
    if (player.currentURL == juce::URL (file))
    {
        player.stop();
        player.setFile (juce::URL());
    }

    const bool deleted = file.deleteFile();

    // The refresh reads the folder again, so the open folders are noted before it and put back
    // after it. This happens even if the deletion failed.
    auto openness = tree.getOpennessState (true);
    tree.directoryContentsList.refresh();

    if (openness != nullptr)
        tree.restoreOpennessState (*openness, true);

    // The player's change messages arrive later, so the display is brought up to date directly.
    updateDisplay();
    return deleted;
}

void AudioFilePreviewComponent::resized()
{
    auto area = getLocalBounds().reduced (20, 16);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    // In a 500 x 132 component the area is 460 x 100: the labels take the top 30 pixels and 70
    // remain for the row below.
    auto labels = area.removeFromTop (juce::jmin (area.getHeight(), (int) (area.getHeight() * 0.3)));
    nameLabel->setBounds (labels.removeFromLeft (130));
    labels.removeFromLeft (6);
    durationLabel->setBounds (labels.removeFromLeft (70));
    labels.removeFromLeft (6);
    dateLabel->setBounds (labels.removeFromLeft (110));

    // Centres a row 42 pixels high: with 70 left, 14 go above and below, and the waveform gets 460
    // - 96 = 364 pixels of width. With less than 42 left the value is negative and the row grows
    // past the area instead of shrinking.
    const int spare = (area.getHeight() - 42) / 2;
    auto row = area.withTrimmedTop (spare).withTrimmedBottom (spare);
    deleteButton.setBounds (row.removeFromRight (42));
    row.removeFromRight (6);
    playButton.setBounds (row.removeFromRight (42));
    row.removeFromRight (6);
    thumbnail.setBounds (row);
    thumbnail.setVisible (true);
}

juce::String AudioFilePreviewComponent::formatDuration (double seconds)
{
    // Fractions are cut off and negative lengths become 0: 3725.9 gives 3725, shown as 01:02:05.
    // The hours aren't wrapped and take more than two digits from 100 on.
    const auto total = (juce::int64) juce::jmax (0.0, seconds);
    return juce::String::formatted ("%02d:%02d:%02d", (int) (total / 3600), (int) ((total / 60) % 60), (int) (total % 60));
}

juce::String AudioFilePreviewComponent::formatDate (juce::Time time)
{
    // Local time, day first, on a 24-hour clock.
    return time.formatted ("%d-%m-%Y %H:%M");
}

} // namespace Brevane
