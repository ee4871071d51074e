// Web requests against a server of the test's own on 127.0.0.1.

#include <gtest/gtest.h>
#include "App/Web/HttpThread.h"
#include "Support/LocalHttpServer.h"
#include "Support/MessagePump.h"

#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <thread>

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    /** A host whose name lookup the test holds, as a slow or unreachable name server does. */
    const char* const heldHost = "held-lookup.invalid";
    // The held lookup signals the first event on entry and then waits for the second. Both are
    // shared between the test and the thread that does the lookup.
    juce::WaitableEvent lookupEntered, lookupReleased;
}

// This program's own getaddrinfo comes before the C library's for every caller,
// the network library's resolver included. It holds lookups of heldHost only.
extern "C" int getaddrinfo (const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    using Function = int (*) (const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // Looked up once, on the first call. RTLD_NEXT searches the libraries loaded after this
    // program, so it finds the C library's function and not this one, which would call itself
    // without end.
    static auto real = reinterpret_cast<Function> (dlsym (RTLD_NEXT, "getaddrinfo"));

    // node may be null, as getaddrinfo allows when a service is given, and strcmp must not see
    // that.
    if (node != nullptr && std::strcmp (node, heldHost) == 0)
    {
        // Signalled before the wait, so that the test knows the thread is inside the lookup when
        // it cancels.
        lookupEntered.signal();
        // The ten seconds bound the wait, so the thread gets out even when nobody signals the
        // release.
        lookupReleased.wait (10000);
        // Ends as a lookup of an unknown host does; result stays unset, and the caller must not
        // read it after an error.
        return EAI_NONAME;
    }

    return real (node, service, hints, result);
}

namespace
{
    /** What the callbacks of one request saw. */
    struct Outcome
    {
        // Signalled last by either callback, so whatever the callback wrote is there once a wait
        // on this event succeeds.
        juce::WaitableEvent done;
        // Atomic because the callbacks run on the request's thread while the test reads the
        // counts. They are counts and not flags, so that a second call would show.
        std::atomic<int> successCalls { 0 }, failureCalls { 0 };
        // Void by default, which is also what onSuccess passes for a body that is not JSON. The
        // call counts tell the two situations apart.
        juce::var value;
        int status = 0;
    };

    // Starts a request that reports into outcome. Empty postData gives a GET and a text gives a
    // POST, as the tests below check. The callbacks share ownership of the outcome, so it stays
    // valid for a request that lives on after the test has let it go.
    std::unique_ptr<HttpThread> startRequest (const juce::String& address, const juce::String& postData,
                                              std::shared_ptr<Outcome> outcome)
    {
        auto request = std::make_unique<HttpThread> (address, postData);
        // The value is stored before the count and the event, and the waiting test reads it after
        // the event.
        request->onSuccess = [outcome] (const juce::var& v)  { outcome->value = v; ++outcome->successCalls; outcome->done.signal(); };
        request->onFailure = [outcome] (int s)               { outcome->status = s; ++outcome->failureCalls; outcome->done.signal(); };
        // Started after both callbacks are set, because the thread may answer at once.
        request->startThread();
        return request;
    }

    // Takes int values and narrows them one by one, so a table can say 0xef without a cast.
    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
        {
            auto byte = (juce::uint8) v;
            block.append (&byte, 1);
        }

        return block;
    }

    // strlen leaves the terminating zero out of the body.
    juce::MemoryBlock utf8 (const char* text)     { return juce::MemoryBlock (text, strlen (text)); }

    // The first block is taken by value, so the caller's own, such as the BOM used in several
    // cases, stays as it was.
    juce::MemoryBlock joined (juce::MemoryBlock a, const juce::MemoryBlock& b)
    {
        a.append (b.getData(), b.getSize());
        return a;
    }

    // The unsigned subtraction stays right when the millisecond counter wraps: from 0xfffffff0 to
    // 0x10 gives 32.
    double millisecondsSince (juce::uint32 start)  { return (double) (juce::Time::getMillisecondCounter() - start); }
}

// Status 200 leads to onSuccess whatever the body is, and a body that is not JSON arrives as a
// void value. The other statuses tried lead to onFailure with that status, even when the body is
// good JSON.
TEST (HttpThread, AnswersReachTheRightCallback)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isListening());

    const auto bom = bytes ({ 0xef, 0xbb, 0xbf });

    struct Case
    {
        const char* name;
        int status;
        juce::MemoryBlock body;
        int expectedFailure;           // 0: onSuccess expected
        const char* expectedJson;      // the value onSuccess receives, in JUCE's one-line JSON ("" for void)
    };

    // A byte order mark is dropped at the start of the body and also inside a text: x, mark, y
    // arrives as "xy".
    const Case cases[] = {
        { "200 with JSON",       200, utf8 (R"({"a":1,"b":["x"]})"),                 0, R"({"a": 1, "b": ["x"]})" },
        { "200 with a BOM",      200, joined (bom, utf8 (R"({"a":1})")),             0, R"({"a": 1})" },
        { "BOM inside a text",   200, joined (joined (utf8 (R"({"a":"x)"), bom), utf8 (R"(y"})")), 0, R"({"a": "xy"})" },
        { "200, not JSON",       200, utf8 ("<html>Service</html>"),                 0, "" },
        { "200, empty body",     200, {},                                             0, "" },
        { "404 with JSON",       404, utf8 (R"({"a":1})"),                           404, nullptr },
        { "500",                 500, utf8 ("oops"),                                 500, nullptr },
    };

    // The server keeps its requests across the cases, so the number to wait for grows by one per
    // case and the last entry belongs to the current one.
    int requestCount = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the request starts, or the server could still give the previous case's
        // answer.
        server.setAnswer (c.status, c.body);

        auto outcome = std::make_shared<Outcome>();
        auto request = startRequest (server.getAddress ("/info.json"), {}, outcome);

        ASSERT_TRUE (outcome->done.wait (5000));
        // The counts are read after the thread has ended, so a second callback following the first
        // would be seen.
        ASSERT_TRUE (request->waitForThreadToExit (5000));
        stopAndDeleteHttpThread (request);

        if (c.expectedFailure == 0)
        {
            EXPECT_EQ (outcome->successCalls.load(), 1);
            EXPECT_EQ (outcome->failureCalls.load(), 0);
            // An empty expectation stands for void, which is checked by type and not through its
            // JSON text.
            if (juce::String (c.expectedJson).isEmpty())
                EXPECT_TRUE (outcome->value.isVoid());
            else
                EXPECT_EQ (juce::JSON::toString (outcome->value, true), juce::String (c.expectedJson));
        }
        else
        {
            EXPECT_EQ (outcome->successCalls.load(), 0);
            EXPECT_EQ (outcome->failureCalls.load(), 1);
            EXPECT_EQ (outcome->status, c.expectedFailure);
        }

        ++requestCount;
        ASSERT_TRUE (server.waitForRequests (requestCount));
        auto received = server.getRequests().back();
        EXPECT_EQ (received.method, "GET");
        EXPECT_EQ (received.path, "/info.json");
        // The header goes out with a GET too, although there is no body.
        EXPECT_EQ (received.headers["Content-Type"], "application/json");
    }
}

TEST (HttpThread, NoConnectionReportsMinusOne)
{
    auto port = LocalHttpServer::getClosedPort();
    ASSERT_GT (port, 0);

    auto outcome = std::make_shared<Outcome>();
    auto request = startRequest ("http://127.0.0.1:" + juce::String (port) + "/info.json", {}, outcome);

    ASSERT_TRUE (outcome->done.wait (5000));
    EXPECT_EQ (outcome->failureCalls.load(), 1);
    EXPECT_EQ (outcome->successCalls.load(), 0);
    // No answer means no HTTP status, and -1 cannot be confused with a real one such as 404.
    EXPECT_EQ (outcome->status, -1);
    stopAndDeleteHttpThread (request);
}

TEST (HttpThread, PostSendsTheBodyAsUtf8WithoutTerminator)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.setAnswer (200, R"({"ok":true})");

    auto outcome = std::make_shared<Outcome>();
    // The literal is split after \x9f because the e that follows is itself a hex digit and would
    // be read as part of the escape.
    auto text = juce::String::fromUTF8 ("{\"name\":\"Gr\xc3\xbc\xc3\x9f" "e \xe3\x81\x82\"}");   // "Grüße あ"
    auto request = startRequest (server.getAddress ("/post"), text, outcome);

    ASSERT_TRUE (outcome->done.wait (5000));
    EXPECT_EQ (outcome->successCalls.load(), 1);
    stopAndDeleteHttpThread (request);

    ASSERT_TRUE (server.waitForRequests (1));
    auto received = server.getRequests().back();
    EXPECT_EQ (received.method, "POST");

    // The 18 characters make 22 bytes: ü and ß take two each and あ takes three. An array of single
    // characters has no terminator, so sizeof gives 22, and a zero sent after the text would fail
    // the comparison.
    const unsigned char expected[] = { '{', '"', 'n', 'a', 'm', 'e', '"', ':', '"', 'G', 'r', 0xc3, 0xbc, 0xc3, 0x9f,
                                       'e', ' ', 0xe3, 0x81, 0x82, '"', '}' };
    EXPECT_EQ (received.body, juce::MemoryBlock (expected, sizeof (expected)));
    EXPECT_EQ (received.headers["Content-Type"], "application/json");
}

TEST (HttpThread, CancellingASilentServerReturnsPromptlyAndCallsNothing)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.setNeverAnswers();

    // The pass that waits comes first: waitForRequests (1) counts requests since the server
    // started, so one left by the other pass could satisfy it too early.
    for (auto waitForTheRequest : { true, false })
    {
        SCOPED_TRACE (waitForTheRequest ? "waiting for an answer" : "cancelled while connecting");

        auto outcome = std::make_shared<Outcome>();
        auto request = startRequest (server.getAddress ("/info.json"), {}, outcome);

        if (waitForTheRequest)
        {
            // The request is in, and its thread waits for an answer that never comes.
            ASSERT_TRUE (server.waitForRequests (1));
            // Gives the thread time to get from sending the request to waiting for the answer.
            juce::Thread::sleep (50);
            ASSERT_TRUE (request->isThreadRunning());
        }

        auto start = juce::Time::getMillisecondCounter();
        // Takes the pointer by reference and leaves it null, whether the thread ended in time or
        // was put aside.
        stopAndDeleteHttpThread (request);
        auto elapsed = millisecondsSince (start);

        EXPECT_EQ (request, nullptr);
        EXPECT_LT (elapsed, 800.0);

        // A request put aside ends on its own and goes, without a callback.
        EXPECT_TRUE (pumpMessagesUntil ([] { return getNumAbandonedHttpThreads() == 0; }, 5000));
        // Checked after the number of abandoned requests is back at zero, when no thread is left
        // that could still call back.
        EXPECT_EQ (outcome->successCalls + outcome->failureCalls, 0);
    }
}

TEST (HttpThread, CancellingDuringAHostLookupDoesNotWaitForIt)
{
    // Both events are global, so a signal left over from an earlier run must not count for this
    // one.
    lookupEntered.reset();
    lookupReleased.reset();

    // The lookup is let go after two seconds at the latest, so that a cancel
    // that waits for it fails the test instead of hanging it.
    juce::WaitableEvent testDone;
    // Waits for the end of the measured part or for two seconds, whichever comes first, and then
    // lets the lookup return.
    std::thread releaser ([&testDone] { testDone.wait (2000); lookupReleased.signal(); });

    auto outcome = std::make_shared<Outcome>();
    auto request = startRequest ("http://" + juce::String (heldHost) + "/info.json", {}, outcome);
    // Without this wait the cancel might come before the lookup and measure something else.
    ASSERT_TRUE (lookupEntered.wait (5000));

    auto start = juce::Time::getMillisecondCounter();
    stopAndDeleteHttpThread (request);
    auto elapsed = millisecondsSince (start);

    EXPECT_EQ (request, nullptr);
    EXPECT_LT (elapsed, 800.0);

    // Lets the releaser go on at once, which frees the lookup and so the abandoned thread. The
    // join comes before testDone goes out of scope, as the releaser holds a reference to it.
    testDone.signal();
    releaser.join();

    EXPECT_TRUE (pumpMessagesUntil ([] { return getNumAbandonedHttpThreads() == 0; }, 5000));
    EXPECT_EQ (outcome->successCalls + outcome->failureCalls, 0);
}

TEST (HttpThread, ARequestThatCannotEndInTimeIsPutAsideNotKilled)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.setAnswer (200, "{}");

    // A probe that holds the request's thread inside its callback.
    juce::WaitableEvent entered, release;
    std::atomic<bool> callbackFinished { false };

    auto request = std::make_unique<HttpThread> (server.getAddress ("/"), juce::String());
    // Captures the test's locals by reference, unlike startRequest. The test must therefore not
    // return before the request is gone, which the pumping at its end waits for.
    request->onSuccess = [&] (const juce::var&)
    {
        entered.signal();
        // Keeps the thread from ending within the time stopAndDeleteHttpThread allows it.
        release.wait (10000);
        callbackFinished = true;
    };
    request->startThread();
    ASSERT_TRUE (entered.wait (5000));

    auto start = juce::Time::getMillisecondCounter();
    stopAndDeleteHttpThread (request);
    auto elapsed = millisecondsSince (start);

    EXPECT_EQ (request, nullptr);
    // The lower bound shows that the thread got half a second to end by itself, the upper one that
    // the caller was let go soon after.
    EXPECT_GE (elapsed, 500.0);
    EXPECT_LT (elapsed, 800.0);
    // An exact count, which relies on the earlier tests having waited until theirs was zero again.
    EXPECT_EQ (getNumAbandonedHttpThreads(), 1);

    // Once let go, the callback ends normally and the request is deleted.
    release.signal();
    EXPECT_TRUE (pumpMessagesUntil ([] { return getNumAbandonedHttpThreads() == 0; }, 5000));
    // True only if the thread ran on past its wait, so it was not killed when it was put aside.
    EXPECT_TRUE (callbackFinished);
}

TEST (HttpThread, AnEndedRequestIsDeletedWithoutWaiting)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.setAnswer (404, "");

    auto outcome = std::make_shared<Outcome>();
    auto request = startRequest (server.getAddress ("/"), {}, outcome);
    ASSERT_TRUE (outcome->done.wait (5000));
    // onFailure signals from inside the thread, so the event alone does not mean the thread is
    // over. This wait makes sure that the deletion below meets an ended one.
    ASSERT_TRUE (request->waitForThreadToExit (5000));

    auto start = juce::Time::getMillisecondCounter();
    stopAndDeleteHttpThread (request);

    EXPECT_EQ (request, nullptr);
    // Far below the half second given to a running thread, so a fixed wait would fail here.
    EXPECT_LT (millisecondsSince (start), 100.0);
}

TEST (HttpThread, BodyParsing)
{
    // expectedJson has three meanings: null asks for an array without comparing its text, "" asks
    // for a void value, and anything else is the value in one-line JSON.
    struct Case { const char* name; juce::String body; const char* expectedJson; };

    // The pairs mark the limits: 64 levels pass and 65 do not, 18 digits pass and 19 do not, a
    // four-digit exponent passes and a five-digit one does not, even where the value would be
    // tiny. Leading zeros count as digits, so E+0004 is just within the limit and 2.5E+0004 gives
    // 25000.0. Brackets and digits inside a text are not counted.
    const Case cases[] = {
        { "object",                        R"({"k":"v"})",                                R"({"k": "v"})" },
        { "BOM before and inside",         juce::String::fromUTF8 ("\xef\xbb\xbf[1,\"a\xef\xbb\xbf" "b\"]"), R"([1, "ab"])" },
        { "brackets inside a text",        R"({"k":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})",
                                           R"({"k": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})" },
        { "64 levels deep",                juce::String::repeatedString ("[", 64) + juce::String::repeatedString ("]", 64),
                                           nullptr },
        { "65 levels deep",                juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65), "" },
        { "a million open brackets",       juce::String::repeatedString ("[", 1000000),    "" },
        { "18 digits",                     "[123456789012345678]",                         "[123456789012345678]" },
        { "19 digits",                     "[9999999999999999999]",                        "" },
        { "exponents up to 4 digits",      "[1e-300,2.5E+0004,1e0]",                       "[1.0e-300, 25000.0, 1.0]" },
        { "a 10-digit exponent",           "[[2e2222222110]]",                             "" },
        { "a 5-digit negative exponent",   "[1.5e-12345]",                                 "" },
        { "long digits in a text",         R"(["12345678901234567890123"])",              R"(["12345678901234567890123"])" },
        { "not JSON",                      "Service unavailable",                          "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Called directly, with no thread or server involved.
        auto value = HttpThread::parseBody (c.body);

        // Null is tested first, because a juce::String made from it is empty as well and would ask
        // for void.
        if (c.expectedJson == nullptr)
            EXPECT_TRUE (value.isArray());
        else if (juce::String (c.expectedJson).isEmpty())
            EXPECT_TRUE (value.isVoid());
        else
            EXPECT_EQ (juce::JSON::toString (value, true), juce::String (c.expectedJson));
    }
}
