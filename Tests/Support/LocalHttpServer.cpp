/*
 * Answers HTTP requests on one background thread, one connection at a time. The constructor binds
 * a port picked by the system and starts the thread, whose loop accepts a connection and hands it
 * to serve(). There the head is read, then the body by its Content-Length; the request is
 * recorded, and the canned answer is written or the connection is kept open. The answer, the
 * recorded requests and the held connections are shared with the test's thread under one lock.
 */
#include "LocalHttpServer.h"

namespace voxlane_test
{

namespace
{
    const char* reasonFor (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default:  return "Status";
        }
    }

    /** Reads what is there within the time; false when the peer closed or nothing came. */
    bool readSome (juce::StreamingSocket& socket, juce::MemoryBlock& into, int timeoutMs)
    {
        if (socket.waitUntilReady (true, timeoutMs) != 1)
            return false;

        char buffer[4096];
        // With false, read returns what has arrived instead of waiting for the full 4096 bytes; 0
        // means the peer has closed.
        auto n = socket.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return false;

        into.append (buffer, (size_t) n);
        return true;
    }

    // Gives the offset of the blank line that ends the head, or -1 while it isn't there: "GET /
    // HTTP/1.1" followed by it gives 14. Adding 3 to i, rather than taking 3 from the size, keeps
    // a short block from wrapping round.
    int findHeaderEnd (const juce::MemoryBlock& data)
    {
        auto* bytes = static_cast<const char*> (data.getData());

        for (size_t i = 0; i + 3 < data.getSize(); ++i)
            if (bytes[i] == '\r' && bytes[i + 1] == '\n' && bytes[i + 2] == '\r' && bytes[i + 3] == '\n')
                return (int) i;

        return -1;
    }
}

LocalHttpServer::LocalHttpServer()
    : juce::Thread ("local http server")
{
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        startThread();
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // The thread uses the listener, so it ends before the listener closes. A read under way can
    // wait 2000 ms before the exit request is seen, which fits in these 5000.
    stopThread (5000);
    listener.close();

    const juce::ScopedLock sl (lock);
    heldConnections.clear();
}

juce::String LocalHttpServer::getAddress (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

void LocalHttpServer::setAnswer (int newStatus, const juce::MemoryBlock& newBody)
{
    const juce::ScopedLock sl (lock);
    status = newStatus;
    body = newBody;
    // Takes back an earlier setNeverAnswers() for later requests; connections already held stay
    // unanswered.
    neverAnswers = false;
}

void LocalHttpServer::setAnswer (int newStatus, const juce::String& utf8Body)
{
    setAnswer (newStatus, juce::MemoryBlock (utf8Body.toRawUTF8(), utf8Body.getNumBytesAsUTF8()));
}

void LocalHttpServer::setNeverAnswers()
{
    const juce::ScopedLock sl (lock);
    neverAnswers = true;
}

std::vector<LocalHttpServer::Request> LocalHttpServer::getRequests() const
{
    const juce::ScopedLock sl (lock);
    return requests;
}

bool LocalHttpServer::waitForRequests (int count, int timeoutMs) const
{
    auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if ((int) getRequests().size() >= count)
            return true;

        juce::Thread::sleep (5);
    }

    // A last look, for a request that came during the final sleep.
    return (int) getRequests().size() >= count;
}

int LocalHttpServer::getClosedPort()
{
    juce::StreamingSocket socket;

    if (! socket.createListener (0, "127.0.0.1"))
        return 0;

    auto closedPort = socket.getBoundPort();
    socket.close();
    return closedPort;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        // Short waits let the loop notice the exit request soon.
        if (listener.waitUntilReady (true, 20) != 1)
            continue;

        if (auto* connection = listener.waitForNextConnection())
            serve (std::unique_ptr<juce::StreamingSocket> (connection));
    }
}

void LocalHttpServer::serve (std::unique_ptr<juce::StreamingSocket> connection)
{
    juce::MemoryBlock data;
    int headerEnd = -1;

    // A read may bring part of the head or some of the body too; bytes past the blank line stay in
    // data and count towards the body below.
    while ((headerEnd = findHeaderEnd (data)) < 0)
        if (threadShouldExit() || ! readSome (*connection, data, 2000))
            return;

    auto head = juce::String::fromUTF8 (static_cast<const char*> (data.getData()), headerEnd);
    auto lines = juce::StringArray::fromLines (head);

    Request request;
    request.method = lines[0].upToFirstOccurrenceOf (" ", false, false);
    // What lies between the first and the last space: "POST /a HTTP/1.1" gives "/a".
    request.path = lines[0].fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);

    for (int i = 1; i < lines.size(); ++i)
        if (lines[i].contains (":"))
            request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                                 lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    auto contentLength = (size_t) request.headers.getValue ("Content-Length", "0").getLargeIntValue();

    // Such a client may hold its body back until it gets this line, so it goes out before the body
    // is read.
    if (request.headers.getValue ("Expect", {}).equalsIgnoreCase ("100-continue"))
    {
        const char continueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";
        connection->write (continueLine, (int) sizeof (continueLine) - 1);
    }

    auto bodyStart = (size_t) headerEnd + 4;

    while (data.getSize() < bodyStart + contentLength)
        if (threadShouldExit() || ! readSome (*connection, data, 2000))
            return;

    request.body = juce::MemoryBlock (static_cast<const char*> (data.getData()) + bodyStart, contentLength);

    // Held until the answer is written, so status and body belong together. Recording comes first,
    // so a test that has its answer also finds the request in getRequests().
    const juce::ScopedLock sl (lock);
    requests.push_back (request);

    if (neverAnswers)
    {
        // Ownership moves to the array; otherwise the socket would close on return and the client
        // would see an end instead of silence.
        heldConnections.add (connection.release());
        return;
    }

    juce::String responseHead;
    responseHead << "HTTP/1.1 " << status << " " << reasonFor (status) << "\r\n"
                 << "Content-Type: application/json\r\n"
                 << "Content-Length: " << (int) body.getSize() << "\r\n"
                 << "Connection: close\r\n\r\n";

    juce::MemoryBlock response (responseHead.toRawUTF8(), responseHead.getNumBytesAsUTF8());
    response.append (body.getData(), body.getSize());
    connection->write (response.getData(), (int) response.getSize());
}

} // namespace voxlane_test
