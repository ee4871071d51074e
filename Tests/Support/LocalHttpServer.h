#pragma once

#include <juce_core/juce_core.h>

namespace voxlane_test
{

/** A small HTTP/1.1 server on 127.0.0.1 (a free port) for the requests of a
    test: every request gets the one canned answer, or no answer at all. It
    keeps what it received so the test can look at it. */
class LocalHttpServer  : private juce::Thread
{
public:
    LocalHttpServer();
    ~LocalHttpServer() override;

    /** False when no listening socket could be opened. */
    bool isListening() const            { return port > 0; }
    int getPort() const                 { return port; }

    /** "http://127.0.0.1:<port>" followed by the path. */
    juce::String getAddress (const juce::String& path = {}) const;

    /** Every request from now on gets this status and body (sent as they are). */
    void setAnswer (int status, const juce::MemoryBlock& body);
    void setAnswer (int status, const juce::String& utf8Body);

    /** Every request from now on is read and then left unanswered, its
        connection held open until the server goes. */
    void setNeverAnswers();

    struct Request
    {
        juce::String method, path;
        juce::StringPairArray headers;
        juce::MemoryBlock body;
    };

    /** The requests received so far, complete ones only. */
    std::vector<Request> getRequests() const;

    /** Runs the message loop-free wait until that many requests were received. */
    bool waitForRequests (int count, int timeoutMs = 5000) const;

    /** A port on 127.0.0.1 on which nothing listens (one was just open and is closed again). */
    static int getClosedPort();

private:
    juce::StreamingSocket listener;
    int port = 0;

    mutable juce::CriticalSection lock;
    int status = 200;
    juce::MemoryBlock body;
    bool neverAnswers = false;
    std::vector<Request> requests;
    juce::OwnedArray<juce::StreamingSocket> heldConnections;

    void run() override;
    void serve (std::unique_ptr<juce::StreamingSocket> connection);

    JUCE_DECLARE_NON_COPYABLE (LocalHttpServer)
};

} // namespace voxlane_test
