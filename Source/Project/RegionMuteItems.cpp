/*
 * Turns audio clips and one edit-time range into work items for the region-mute worker. A clip
 * that has a source gets a newly reserved WAV file, and the range is converted from edit time to
 * the source file's time.
 */
#include "RegionMuteItems.h"
#include "App/Files/ProjectFiles.h"

namespace te = tracktion_engine;

namespace Brevane::EditOperations
{

std::vector<RegionMuteTarget> makeRegionMuteTargets (te::Edit& edit, const juce::Array<te::AudioClipBase*>& clips,
                                                     te::EditTimeRange range)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<RegionMuteTarget> targets;

    if (edit.editFileRetriever == nullptr)
        return targets;

    auto projectFile = edit.editFileRetriever();

    if (projectFile == juce::File())
        return targets;

    auto folder = projectFile.getSiblingFile ("Podcast");

    for (auto* clip : clips)
    {
        if (clip == nullptr)
            continue;

        auto source = clip->getCurrentSourceFile();
        auto name = juce::File::createLegalFileName (source.getFileNameWithoutExtension());
        auto destination = getUniqueFileIn (folder, folder.getChildFile ((name.isEmpty() ? juce::String ("Region") : name) + ".wav"));

        // The source is tested first, so a clip without one leaves no empty file behind.
        if (source == juce::File() || ! destination.create())
            continue;

        auto pos = clip->getPosition();
        auto fileStartInEdit = pos.getStart() - pos.getOffset();
        auto speed = clip->getSpeedRatio();

        // A clip at 10 s with offset 2 s has its file start at 8 s; at speed 2, the range 12 to 15
        // s becomes 8 to 14 s in the file.
        targets.push_back ({ clip, { source, destination,
                                     (range.getStart() - fileStartInEdit) * speed,
                                     (range.getEnd() - fileStartInEdit) * speed } });
    }

    return targets;
}

} // namespace Brevane::EditOperations
