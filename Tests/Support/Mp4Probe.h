#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace voxlane_test
{

/** What FFmpeg's own demuxer and decoders find in an MP4 file. */
struct Mp4Probe
{
    juce::String error;             // empty when the file opened
    int numStreams = 0;

    juce::String videoCodec;        // "h264"
    int videoProfile = -1;          // FFmpeg's profile number (66 Baseline, with the constrained flag)
    int width = 0, height = 0;
    int numVideoPackets = 0;
    double videoDuration = 0.0;     // seconds: the packets' durations added up
    juce::Image firstFrame;         // decoded, ARGB

    juce::String audioCodec;        // "aac"
    int sampleRate = 0;
    int numChannels = 0;
    juce::int64 audioBitRate = 0;   // as the file's stream header says
    double audioDuration = 0.0;     // seconds decoded
    juce::AudioBuffer<float> audio; // every decoded sample
};

Mp4Probe probeMp4 (const juce::File&);

} // namespace voxlane_test
