#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>

namespace tracktion_engine
{

/** A level in decibels and when it was measured (Time::getMillisecondCounter()). */
struct DbTimePair
{
    juce::uint32 time = 0;
    float dB = -100.0f;
};

/** Measures the peak levels of a signal for any number of meters (clients).

    The audio thread feeds it block by block; every client keeps the highest level
    since it last read it, so meters refreshed at different rates each see every
    peak. Neither side ever waits for the other while audio runs: the levels are
    atomics, and the client list is swapped under a lock taken only on the message
    thread. */
class LevelMeasurer
{
public:
    LevelMeasurer();

    /** Detaches every client still attached. */
    ~LevelMeasurer();

    static constexpr int maxChannels = 2;

    //==============================================================================
    /** A meter's view of one or more measurers. */
    class Client
    {
    public:
        Client();

        /** Detaches itself from every measurer it is attached to. */
        virtual ~Client();

        /** The highest level of a channel since the last call, then resets it to
            -100 dB. Message thread (or any one reader thread). */
        DbTimePair getAndClearAudioLevel (int channel);

        /** Resets every channel to -100 dB. */
        void reset();

        /** Called on the message thread after a level above the threshold given to
            notifyWhenLevelExceeds() has arrived: a meter that stops refreshing while
            there is nothing to show starts again on it. Set it before attaching. */
        std::function<void()> onLevelExceeded;

        /** Arms onLevelExceeded for the next level above thresholdDb on any channel,
            once. The audio thread posts the call to the message thread, which takes
            a lock there once per arming, never while nothing arrives. */
        void notifyWhenLevelExceeds (float thresholdDb);

    private:
        friend class LevelMeasurer;

        void updateLevel (int channel, float dB, juce::uint32 time) noexcept;

        struct Notifier  : public juce::AsyncUpdater
        {
            explicit Notifier (Client& c) : client (c) {}
            void handleAsyncUpdate() override;
            Client& client;
        };

        std::atomic<float> levels[maxChannels];
        std::atomic<juce::uint32> times[maxChannels];
        std::atomic<float> notifyThresholdDb { 0.0f };
        std::atomic<bool> notifyArmed { false };
        Notifier notifier { *this };

        juce::CriticalSection measurerLock;
        juce::Array<LevelMeasurer*> measurers;

        JUCE_DECLARE_NON_COPYABLE (Client)
    };

    /** Not on the audio thread. A client may be attached to several measurers. */
    void addClient (Client&);

    /** Not on the audio thread. Once this returns, the measurer no longer touches the client. */
    void removeClient (Client&);

    int getNumClients() const;

    //==============================================================================
    /** Audio thread: measures num samples of each channel from start. One channel
        is shown on both sides of a stereo meter. */
    void processBuffer (const juce::AudioBuffer<float>&, int start, int num) noexcept;

    /** Audio thread: the same for raw channel pointers (null channels count as silent). */
    void processChannels (const float* const* channels, int numChannels, int num) noexcept;

    /** Audio thread: measures silence, so meters fall to -100 dB. */
    void clear() noexcept;

private:
    static constexpr int maxClients = 64;

    void addLevels (const float* peaks, int numChannels) noexcept;

    // The audio thread walks the slots; a removed client is only forgotten once no
    // block that might have picked it up is still running.
    std::atomic<Client*> clients[maxClients];
    std::atomic<int> numActiveReaders { 0 };
    juce::CriticalSection clientLock;

    JUCE_DECLARE_NON_COPYABLE (LevelMeasurer)
};

} // namespace tracktion_engine
