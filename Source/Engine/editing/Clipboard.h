#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

class Edit;
class EditInsertPoint;
class SelectionManager;
class SelectableList;

/** Whether automation moves with copied material (clips carry none here, so it is kept for callers). */
enum class AutomationLocking
{
    no,
    yes
};

/** The program-wide clipboard: holds one content at a time and
    announces each change (asynchronously). Message thread only. */
class Clipboard  : public juce::ChangeBroadcaster,
                   private juce::DeletedAtShutdown
{
public:
    Clipboard();
    ~Clipboard() override;

    JUCE_DECLARE_SINGLETON (Clipboard, false)

    //==============================================================================
    /** Something that can be pasted. */
    class ContentType
    {
    public:
        virtual ~ContentType() = default;

        /** Pastes into the edit at the insert point; true when anything was pasted. */
        virtual bool pasteIntoEdit (Edit&, EditInsertPoint&, SelectionManager*) const   { return false; }
    };

    //==============================================================================
    /** Copied clips: their states with times relative to the start of the earliest of them. */
    class Clips  : public ContentType
    {
    public:
        Clips() = default;

        struct ClipInfo
        {
            juce::ValueTree state;
            int trackIndex = 0;     // the track's index in the edit's whole track list when copied
        };

        std::vector<ClipInfo> clips;

        /** How long the copied stretch is: from the earliest copied start to the
            latest copied end (the gap an insert opens). */
        double getLengthOfContent() const;

        /** Copies the clips of the list (other objects are skipped), each cut to
            the range (an empty range copies them whole); clips outside it are left
            out. Times are kept relative to the earliest copied part's start, not
            the range's, so a range that begins before any clip (such as the whole
            edit) adds no lead-in. */
        void addSelectedClips (const SelectableList&, EditTimeRange, AutomationLocking = AutomationLocking::no);

        /** Adds one clip state (a copy) for the given track index, its times as they are. */
        void addClip (int trackIndex, const juce::ValueTree& state);

        /** Pastes the clips at the insert point: the earliest copied track lands on
            the chosen track, the others keep their distance from it. Clips whose
            track is missing or can't hold them are dropped. The pasted clips get
            new ids and become the selection. */
        bool pasteIntoEdit (Edit&, EditInsertPoint&, SelectionManager*) const override;

        /** Opens a gap as long as the content at the insert point's time on every
            selected track (clips there are split, later ones moved on), then pastes. */
        bool pasteInsertingAtCursorPos (Edit&, EditInsertPoint&, SelectionManager&) const;

        JUCE_DECLARE_NON_COPYABLE (Clips)
    };

    //==============================================================================
    void setContent (std::unique_ptr<ContentType>);
    const ContentType* getContent() const                   { return content.get(); }

    template <class ContentClass>
    const ContentClass* getContentWithType() const          { return dynamic_cast<const ContentClass*> (content.get()); }

    bool isEmpty() const                                    { return content == nullptr; }
    void clear();

private:
    std::unique_ptr<ContentType> content;

    JUCE_DECLARE_NON_COPYABLE (Clipboard)
};

} // namespace tracktion_engine
