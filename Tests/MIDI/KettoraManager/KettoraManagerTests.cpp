/*
 * Drives a device link manager against a simulated mixer on a simulated clock, so that delays and
 * faults are exact. A tick makes the manager look for the mixer, connect or check the link;
 * advancing the clock lets messages from the mixer arrive; pump then runs the notices posted to
 * the message thread. Card reports reach listeners directly on the input thread, whereas
 * connection and recording notices need the pump. Listener events and the mixer's log accumulate
 * until taken or cleared, so tests empty them before the step they measure.
 */
#include "LinkFixture.h"
#include "MIDI/vzmsg/vzmsg_midi.h"
#include "Support/CodecErrorLines.h"

using namespace Brevane;
using voxlane_test::LinkFixture;
using voxlane_test::SimulatedMixer;

namespace
{
    const juce::uint8 heartbeat = 0x01, transport = 0x11, clockTag = 0x12, cardQuery = 0x20, cardState = 0x23;
}

TEST_F (LinkFixture, WithoutAMixerNothingIsOpenedOrSent)
{
    mixer.addOtherPort ("Midi Through Port-0");
    mixer.addOtherPort ("USB Keyboard");

    for (int i = 0; i < 3; ++i)
        tick();

    pump();
    EXPECT_EQ (manager->currentModelId.load(), -1);
    EXPECT_TRUE (mixer.getPortsOpened().isEmpty());
    EXPECT_TRUE (mixer.getLog().empty());
    EXPECT_TRUE (listener.take().empty());
    EXPECT_FALSE (manager->sendQuery (transport));
}

TEST_F (LinkFixture, ConnectsToTheMixersPortsAndKeepsTheLastListed)
{
    struct Case { int model; const char* port; const char* control; };
    const Case cases[] = { { 0, "Kettora Prime", "Kettora Prime CONTROL" }, { 1, "Kettora Lite", "Kettora Lite CONTROL" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.port);
        // The tick between unplugging and plugging in lets the manager see the mixer gone, so each
        // case makes a fresh connection.
        mixer.unplug();
        tick();
        pump();
        listener.take();
        mixer.clearLog();

        mixer.addOtherPort ("Midi Through Port-0");
        mixer.plugIn (c.model);
        // The list of opened ports keeps growing across cases, so entries from before this
        // connection are cut off by count.
        auto openedBefore = mixer.getPortsOpened().size();
        tick();
        pump();

        auto opened = mixer.getPortsOpened();
        opened.removeRange (0, openedBefore);
        juce::StringArray expected;
        expected.add (juce::String ("in: ") + c.port);
        expected.add (juce::String ("in: ") + c.control);
        expected.add (juce::String ("out: ") + c.port);
        expected.add (juce::String ("out: ") + c.control);
        EXPECT_EQ (opened, expected);
        EXPECT_EQ (manager->currentModelId.load(), c.model);
        EXPECT_EQ (manager->getCurrentModel().portName, c.port);
        EXPECT_EQ (manager->getCurrentModel().controlPortName, c.control);

        // One notice per output opened; then the heartbeat, the transport and the card.
        auto names = listener.takeNames();
        EXPECT_EQ (std::count (names.begin(), names.end(), "connection"), 2) << names.joinIntoString (", ");
        EXPECT_EQ (mixer.getTagsReceived(), (std::vector<juce::uint8> { heartbeat, transport, cardQuery }));
    }
}

TEST_F (LinkFixture, UnpluggingDisconnectsOnceAndKeepsTheCardValues)
{
    mixer.plugIn();
    mixer.setCapacity (64000000000ull, 12345ull);
    tick();
    pump();
    listener.take();
    ASSERT_EQ (manager->currentModelId.load(), 0);
    ASSERT_EQ (manager->sdCapacity.load(), 64000000000ull);

    mixer.unplug();
    // The second tick finds the mixer still gone and must stay quiet: one "connection" notice in
    // total.
    tick();
    tick();
    pump();

    EXPECT_EQ (manager->currentModelId.load(), -1);
    EXPECT_EQ (listener.takeNames(), juce::StringArray ("connection"));
    EXPECT_EQ (manager->sdCapacity.load(), 64000000000ull);
    EXPECT_EQ (manager->sdUsed.load(), 12345ull);
    EXPECT_EQ (manager->sdState.load(), KettoraManager::Idle);
    // Still the one heartbeat from connecting; none was sent to the missing mixer.
    EXPECT_EQ (mixer.countReceived (heartbeat), 1);

    mixer.clearLog();
    mixer.plugIn();
    tick();
    pump();
    EXPECT_EQ (manager->currentModelId.load(), 0);
    EXPECT_TRUE (listener.takeNames().contains ("connection"));
    EXPECT_EQ (mixer.getTagsReceived(), (std::vector<juce::uint8> { heartbeat, transport, cardQuery }));

    // One input only after reconnecting: a report arrives once.
    mixer.pressTransportKey (8);
    clock->advance (10);
    pump();
    EXPECT_EQ (listener.takeNames(), juce::StringArray ("recording"));
}

TEST_F (LinkFixture, TransportReportsBecomeRecordingNotices)
{
    mixer.plugIn();
    tick();
    pump();

    // The first stop after start is news; the answer to the transport query carried it.
    auto first = listener.take();
    ASSERT_FALSE (first.empty());
    EXPECT_EQ (first.back().what, "not recording");
    EXPECT_TRUE (first.back().onMessageThread);

    // A repeated value is not news, except a record pause; other values mean nothing.
    for (int value : { 1, 8, 8, 9, 9, 1, 5, 1, 8 })
    {
        mixer.pressTransportKey (value);
        clock->advance (10);
    }

    pump();
    auto events = listener.take();
    juce::StringArray names;

    for (auto& e : events)
    {
        names.add (e.what);
        EXPECT_TRUE (e.onMessageThread);
    }

    EXPECT_EQ (names, juce::StringArray ({ "recording", "not recording", "not recording", "not recording", "recording" }));
    EXPECT_EQ (manager->lastTransport.load(), 8);
}

TEST_F (LinkFixture, TheClockCountsAsSetOnlyWithinOneSecondEitherWay)
{
    struct Case { const char* name; int offsetMs; bool followsSetting; bool synced; };
    // An offset of -1200 ms is beyond the one-second tolerance and 400 ms is within it. In the
    // last case the mixer starts 7 s behind but adopts the time it is sent, so it counts as set
    // after one message.
    const Case cases[] = {
        { "5 s ahead",          5000,    false, false },
        { "an hour ahead",      3600000, false, false },
        { "1.2 s behind",       -1200,   false, false },
        { "0.4 s ahead",        400,     false, true },
        { "same time",          0,       false, true },
        { "takes the setting",  -7000,   true,  true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mixer.unplug();
        tick();
        mixer.plugIn();
        mixer.setClock (c.offsetMs, c.followsSetting);
        // Reset by hand so that a result left from the case before cannot pass for this one.
        manager->clockSynced = false;
        manager->automaticClockSync = true;
        mixer.clearLog();

        tick();
        EXPECT_EQ (manager->clockSynced.load(), c.synced);
        EXPECT_EQ (mixer.countReceived (clockTag), 1);

        // Sent again on the next heartbeat until the clocks agree.
        tick();
        // The log was not cleared in between, so 2 means one more message and 1 means none.
        EXPECT_EQ (mixer.countReceived (clockTag), c.synced ? 1 : 2);
    }

    // Not sent at all unless the setting asks for it.
    mixer.setClock (5000, false);
    manager->clockSynced = false;
    manager->automaticClockSync = false;
    mixer.clearLog();
    tick();
    EXPECT_EQ (mixer.countReceived (clockTag), 0);
}

TEST_F (LinkFixture, TheClockIsSentAsLocalTimeInWholeSeconds)
{
    mixer.plugIn();
    manager->automaticClockSync = true;
    clock->advance (1750);
    tick();

    for (auto& m : mixer.getLog())
    {
        if (m.fromProgram && m.tag == clockTag)
        {
            // 10:20:31.75 on 6 May 2024 when it was sent, after the heartbeat's answer.
            juce::uint8 payload[16] = {};
            size_t n = 0;
            ASSERT_EQ (vzmsg_midi_decode (m.frame.data(), m.frame.size(), payload, sizeof (payload), &n), 0);
            // Tag 0x12, type 0x06 and a count of 7 come first, then the year with its low byte
            // first (0xE8, 0x07 is 0x07E8, or 2024), month, day, hour, minute and second. The
            // three quarters of a second are cut off, not rounded up to 32.
            EXPECT_EQ (std::vector<juce::uint8> (payload, payload + n),
                       (std::vector<juce::uint8> { 0x12, 0x06, 0x07, 0xE8, 0x07, 5, 6, 10, 20, 31 }));
            return;
        }
    }

    FAIL() << "no clock message";
}

TEST_F (LinkFixture, CardReportsReachListenersOnTheInputThread)
{
    mixer.plugIn();
    mixer.setCapacity (31914983424ull, 1073741824ull);
    mixer.setWriteProtected (true);
    tick();
    pump();

    std::vector<voxlane_test::RecordingListener::Event> cards;

    for (auto& e : listener.take())
        if (e.what.startsWith ("card"))
            cards.push_back (e);

    ASSERT_EQ (cards.size(), 1u);
    EXPECT_EQ (cards[0].what, "card 31914983424 1073741824 1 2");
    // Listeners hear of the card on the thread that receives the mixer's messages, so a listener
    // must not assume it is on the message thread.
    EXPECT_FALSE (cards[0].onMessageThread);
    EXPECT_EQ (manager->sdCapacity.load(), 31914983424ull);
    EXPECT_EQ (manager->sdUsed.load(), 1073741824ull);
    EXPECT_TRUE (manager->writeProtected.load());
    EXPECT_EQ (manager->sdState.load(), KettoraManager::Idle);
}

TEST_F (LinkFixture, AnUnansweredCardQueryGivesZerosOnTheMessageThread)
{
    mixer.plugIn();
    tick();
    pump();
    listener.take();

    SimulatedMixer::Faults faults;
    faults.silent = true;
    faults.onlyTag = cardQuery;
    mixer.setFaults (faults);
    // Only the card query goes unanswered, so the heartbeat still holds the link. No pump follows
    // because the tick itself delivers the notice, and the zeros exist in that notice alone.
    tick();

    auto events = listener.take();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].what, "card 0 0 0 0");
    EXPECT_TRUE (events[0].onMessageThread);

    // The values of the last report stay.
    EXPECT_EQ (manager->sdCapacity.load(), 31914983424ull);
    EXPECT_EQ (manager->sdState.load(), KettoraManager::Idle);
    EXPECT_EQ (manager->currentModelId.load(), 0);
}

TEST_F (LinkFixture, CardReportItemsAreFoundByTheirTags)
{
    mixer.plugIn();
    tick();
    pump();

    // The items built here are three bytes long: tag, type 0x02 and a one-byte value.
    auto item = [] (juce::uint8 tag, juce::uint8 value) { return std::vector<juce::uint8> { tag, 0x02, value }; };
    auto join = [] (std::initializer_list<std::vector<juce::uint8>> parts)
    {
        std::vector<juce::uint8> all;

        for (auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());

        return all;
    };

    struct Case { const char* name; std::vector<juce::uint8> payload; const char* heard; juce::uint64 capacity, used; bool locked; int state; };
    // Cases run in order, and a silent one is checked against what the earlier ones set. A 0x20
    // item opens a report, which counts only if 0x21, 0x22 and 0x23 follow, in whatever order,
    // before another 0x20. An incomplete report changes nothing, not even the state, so "no write
    // protect" keeps 2. A 0x23 ahead of the 0x20 stands on its own, which is why "capacity alone"
    // still sets the state to 1.
    const Case cases[] = {
        { "in order",           join ({ item (0x20, 100), item (0x21, 10), item (0x22, 1), item (0x23, 4) }), "card 100 10 1 4", 100, 10, true, 4 },
        { "reordered",          join ({ item (0x20, 90), item (0x23, 5), item (0x22, 0), item (0x21, 9) }),   "card 90 9 0 5",   90, 9, false, 5 },
        { "other items between", join ({ item (0x20, 80), item (0x11, 1), item (0x21, 8), item (0x22, 0), item (0x23, 2) }), "card 80 8 0 2", 80, 8, false, 2 },
        { "no write protect",   join ({ item (0x20, 70), item (0x21, 7), item (0x23, 1) }),                   nullptr, 80, 8, false, 2 },
        { "capacity alone",     join ({ item (0x21, 6), item (0x22, 1), item (0x23, 1), item (0x20, 60) }),   nullptr, 80, 8, false, 1 },
        { "next report cut",    join ({ item (0x20, 50), item (0x21, 5), item (0x20, 40), item (0x22, 1), item (0x23, 3) }), nullptr, 80, 8, false, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        listener.take();
        mixer.sendItems (c.payload);
        clock->advance (10);

        auto names = listener.takeNames();
        EXPECT_EQ (names, c.heard != nullptr ? juce::StringArray (c.heard) : juce::StringArray());
        EXPECT_EQ (manager->sdCapacity.load(), c.capacity);
        EXPECT_EQ (manager->sdUsed.load(), c.used);
        EXPECT_EQ (manager->writeProtected.load(), c.locked);
        EXPECT_EQ ((int) manager->sdState.load(), c.state);
    }
}

TEST_F (LinkFixture, TheMixersNextMessageIsTheAnswerWhateverItCarries)
{
    mixer.plugIn();
    tick();
    pump();

    // A report the mixer sends unasked while a request waits answers it...
    SimulatedMixer::Faults faults;
    faults.silent = true;
    faults.onlyTag = cardQuery;
    mixer.setFaults (faults);
    // The clock is not advanced after this, so the report arrives while the query below waits and
    // is taken as its answer, though the card query itself gets no reply.
    mixer.pressTransportKey (8);
    EXPECT_TRUE (manager->sendQuery (cardQuery));

    // ... but one that came while nobody waited answers nothing.
    faults.onlyTag = heartbeat;
    mixer.setFaults (faults);
    mixer.pressTransportKey (9);
    // Advancing the clock here delivers the report before the heartbeat is sent. The heartbeat
    // then gets nothing, and the link drops.
    clock->advance (10);
    tick();
    pump();
    EXPECT_EQ (manager->currentModelId.load(), -1);

    // A late answer comes too late for its own request, and answers the next one
    // if that is still waiting.
    mixer.setFaults ({});
    tick();
    ASSERT_EQ (manager->currentModelId.load(), 0);
    faults = {};
    // The reply comes 150 ms after its query, longer than the manager waits, so that query fails
    // with its answer still under way. The card query sent next gets no reply of its own but is
    // still waiting when the late one arrives.
    faults.lateReplyMs = 150;
    faults.onlyTag = transport;
    mixer.setFaults (faults);
    EXPECT_FALSE (manager->sendQuery (transport));
    SimulatedMixer::Faults quietCard;
    quietCard.silent = true;
    quietCard.onlyTag = cardQuery;
    mixer.setFaults (quietCard);
    EXPECT_TRUE (manager->sendQuery (cardQuery));
    clock->advance (200);
    // With the late reply used up, the same query fails, which shows that its success above came
    // from the other query's answer.
    EXPECT_FALSE (manager->sendQuery (cardQuery));
}

TEST_F (LinkFixture, EveryWayOfAnsweringInTimeKeepsTheLinkAndTheCard)
{
    using Answer = SimulatedMixer::Answer;
    struct Case { const char* name; Answer answer; int lateMs; bool inTime; };
    // What counts is that some message arrives in time, not what it says. The last two cases place
    // the limit between 95 and 105 ms.
    const Case cases[] = {
        { "as asked",                       Answer::asAsked,             0,   true },
        { "bare acknowledgement",           Answer::bareAcknowledgement, 0,   true },
        { "empty message",                  Answer::emptyMessage,        0,   true },
        { "95 ms late",                     Answer::asAsked,             95,  true },
        { "105 ms late",                    Answer::asAsked,             105, false },
    };

    mixer.plugIn();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mixer.setFaults ({});
        tick();
        pump();
        ASSERT_EQ (manager->currentModelId.load(), 0);
        listener.take();

        // The heartbeat answered that way: the link stays, or drops at once when late.
        SimulatedMixer::Faults faults;
        faults.answerWith = c.answer;
        faults.lateReplyMs = c.lateMs;
        faults.onlyTag = heartbeat;
        mixer.setFaults (faults);

        for (int i = 0; i < 3; ++i)
            tick();

        pump();
        EXPECT_EQ (manager->currentModelId.load(), c.inTime ? 0 : -1);
        EXPECT_EQ (listener.takeNames().contains ("connection"), ! c.inTime);

        // A card state requested and answered that way.
        mixer.setFaults ({});
        tick();
        pump();
        ASSERT_EQ (manager->currentModelId.load(), 0);
        faults.onlyTag = cardState;
        faults.onlyStateRequests = true;
        mixer.setFaults (faults);
        mixer.clearLog();

        EXPECT_EQ (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }), c.inTime);
        // A late answer to the Idle request fails the release, which the mixer carries out all the same.
        EXPECT_EQ (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }), c.inTime);
        // Runs the clock on for two seconds so that the mixer can finish the change before its
        // state is read.
        clock->advance (2000);
        EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
        EXPECT_FALSE (mixer.isVolumeShown());
        // The volume has to be gone before the mixer is asked for Idle; a request made while it is
        // still mounted would be counted here.
        EXPECT_EQ (mixer.getIdleRequestsWhileMounted(), 0);
        EXPECT_EQ (mixer.getEjectedRoots().size(), c.inTime ? 1 : 0);
        // The next case starts only once an audio device is open again.
        voxlane_test::pumpMessagesUntil ([this] { return audioDevices().getCurrentAudioDevice() != nullptr; });
    }
}

TEST_F (LinkFixture, BrokenFramesAreLoggedAndDropped)
{
    voxlane_test::CodecErrorLines lines;
    mixer.plugIn();
    tick();
    pump();
    listener.take();

    SimulatedMixer::Faults faults;
    faults.malformedReplies = true;
    faults.onlyTag = transport;
    mixer.setFaults (faults);

    // Each still answers the request it came after.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (manager->sendQuery (transport));

    // Three replies broken in three different ways, each rejected at its own place in the codec.
    EXPECT_EQ (lines.take(), juce::StringArray ({ "vzmsg_midi:114:ERROR", "vzmsg_midi:121:ERROR", "vzmsg_midi:108:ERROR" }));
    EXPECT_EQ (manager->currentModelId.load(), 0);

    // An unknown item type ends the walk: the items before it count.
    mixer.sendItems ({ 0x11, 0x02, 0x08, 0x23, 0x02, 0x03, 0x99, 0x09, 0x11, 0x02, 0x01 });
    clock->advance (10);
    pump();
    EXPECT_EQ (lines.take(), juce::StringArray ("vzmsg:222:ERROR 0x9"));
    // A stop item comes after the unknown one; had it been read, "not recording" would follow
    // here.
    EXPECT_EQ (listener.takeNames(), juce::StringArray ("recording"));
    EXPECT_EQ (manager->sdState.load(), KettoraManager::Busy);

    // A clock value too short for a date.
    manager->clockSynced = false;
    // The count of 3 covers the year and month only, where a full date and time takes 7 bytes.
    mixer.sendItems ({ 0x12, 0x06, 0x03, 0xE8, 0x07, 5 });
    clock->advance (10);
    EXPECT_EQ (lines.take(), juce::StringArray ("vzmsg_ctl:77:ERROR"));
    EXPECT_FALSE (manager->clockSynced.load());
}

TEST_F (LinkFixture, AListenerOnTheInputThreadCannotWaitForAnAnswer)
{
    mixer.plugIn();
    // Atomic because the callback changes them on the input thread while the test reads them from
    // its own.
    std::atomic<int> calls { 0 }, answered { 0 };

    listener.onCardStatus = [&] (KettoraManager& m)
    {
        ++calls;

        // It would wait for an answer that only this thread can deliver.
        if (m.sendQuery (transport))
            ++answered;
    };

    tick();
    EXPECT_EQ (calls.load(), 1);
    EXPECT_EQ (answered.load(), 0);
    // The one transport query is the tick's own: the call from the callback was refused before
    // anything was sent.
    EXPECT_EQ (mixer.countReceived (transport), 1);
}

TEST_F (LinkFixture, CallsPostedBeforeTheManagerWentAreDropped)
{
    mixer.plugIn();
    tick();
    // The card report is here without a pump, since it does not pass through the message queue.
    ASSERT_EQ (listener.takeNames(), juce::StringArray ("card 31914983424 1073741824 0 2"));

    // The connection and transport notices are still on their way.
    manager.reset();
    pump();

    // The new manager shares the listener with the old one, so a leftover call that still got
    // through would show up in its events.
    manager = makeManager();
    manager->addListener (&listener);
    EXPECT_TRUE (listener.take().empty());
}
