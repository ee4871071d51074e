#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** One HTTP request on a thread of its own: a GET, or a POST when there is a
    body. A 200 answer's body is parsed as JSON and handed to onSuccess; any
    other status goes to onFailure, and -1 when no connection could be made.
    The callbacks run on the request's thread, at most once, and not at all
    once the thread was asked to exit. Start it with startThread(); delete it
    with stopAndDeleteHttpThread. */
class HttpThread  : public juce::Thread,
                    private juce::Thread::Listener,
                    private juce::WebInputStream::Listener
{
public:
    HttpThread (const juce::String& address, const juce::String& postData);
    ~HttpThread() override;

    std::function<void (const juce::var&)> onSuccess;
    std::function<void (int)> onFailure;

    void run() override;

    /** The value onSuccess receives for a body: every byte-order mark removed,
        then parsed as JSON. Void for text that is not JSON, and for JSON the
        framework's parser cannot take safely: nested deeper than maxJsonDepth,
        or with an integer of more than 18 digits. */
    static juce::var parseBody (juce::String body);

    static constexpr int maxJsonDepth = 64;

private:
    juce::URL url;
    juce::String postData;

    // Shared with run() and with a cancel in progress, which may outlive this
    // object; the lock guards the pointer only (never held while connecting).
    juce::CriticalSection streamLock;
    std::shared_ptr<juce::WebInputStream> stream;

    void exitSignalSent() override;
    bool postDataSendProgress (juce::WebInputStream&, int, int) override    { return true; }

    JUCE_DECLARE_NON_COPYABLE (HttpThread)
};

/** Cancels the slot's request and deletes it. A request that has ended goes at
    once; a running one is asked to exit (its stream is cancelled on a thread of
    its own) and given up to 600 ms. One still running then is never killed
    (that would leave the network library's locks held): it is put aside,
    without callbacks, and deleted on the message thread when it ends. Either
    way this returns within about 600 ms. */
void stopAndDeleteHttpThread (std::unique_ptr<HttpThread>& slot);

/** Requests put aside by stopAndDeleteHttpThread that have not ended yet, and
    cancels still running. */
int getNumAbandonedHttpThreads();

/** A request owned by whoever started it; deleting the slot stops the request. */
struct HttpRequestSlot
{
    HttpRequestSlot() = default;
    ~HttpRequestSlot()      { stopAndDeleteHttpThread (request); }

    std::unique_ptr<HttpThread> request;

    JUCE_DECLARE_NON_COPYABLE (HttpRequestSlot)
};

} // namespace Brevane
