#include "HttpThread.h"

#include <juce_events/juce_events.h>
#include <system_error>
#include <thread>

namespace Brevane
{

namespace
{
    /** False for JSON text that JUCE's parser cannot take safely: nesting deeper
        than the limit (it recurses once per level), a run of more than 18
        digits outside strings (it reads an integer part into 64 bits unchecked)
        or an exponent of more than 4 digits (it reads that into an int
        unchecked). No document this program reads comes near any of them. */
    bool isSafeForJsonParser (const juce::String& text, int maxDepth)
    {
        constexpr int maxDigits = 18, maxExponentDigits = 4;
        auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

        int depth = 0, digits = 0;
        bool inString = false, escaped = false;
        juce::juce_wchar previous = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); previous = *p, ++p)
        {
            auto c = *p;

            if (inString)
            {
                if (escaped)            escaped = false;
                else if (c == '\\')     escaped = true;
                else if (c == '"')      inString = false;

                continue;
            }

            digits = isDigit (c) ? digits + 1 : 0;

            if (digits > maxDigits)
                return false;

            // The reader skips an exponent's leading zeros; the digits after them count.
            if ((c == 'e' || c == 'E') && (isDigit (previous) || previous == '.'))
            {
                auto q = p + 1;

                if (*q == '+' || *q == '-')
                    ++q;

                while (*q == '0')
                    ++q;

                for (int n = 0; isDigit (*q); ++q)
                    if (++n > maxExponentDigits)
                        return false;
            }

            if (c == '"')
                inString = true;
            else if ((c == '[' || c == '{') && ++depth > maxDepth)
                return false;
            else if (c == ']' || c == '}')
                --depth;
        }

        return true;
    }

    /** Cancels running on threads of their own (see exitSignalSent). A plain
        counter, so that a cancel ending after shutdown touches nothing deleted. */
    std::atomic<int> cancelsInProgress { 0 };

    /** Requests whose thread did not end in time after the cancel, and the
        cancels still running. The requests end on their own once the network
        library lets go, and are deleted then, on the message thread. */
    class AbandonedHttpThreads  : public juce::DeletedAtShutdown,
                                  private juce::Timer
    {
    public:
        AbandonedHttpThreads() = default;

        ~AbandonedHttpThreads() override
        {
            stopTimer();

            // At shutdown each gets a while to end; one that has not by then is
            // left to the end of the process rather than killed.
            auto deadline = juce::Time::getMillisecondCounter() + 2000;

            for (auto& thread : threads)
            {
                auto left = (int) deadline - (int) juce::Time::getMillisecondCounter();

                if (! thread->waitForThreadToExit (juce::jmax (1, left)))
                    juce::ignoreUnused (thread.release());
            }

            while (cancelsInProgress > 0 && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (5);

            clearSingletonInstance();
        }

        void add (std::unique_ptr<HttpThread> thread)
        {
            threads.push_back (std::move (thread));
            startTimer (50);
        }

        int size() const    { return (int) threads.size(); }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (AbandonedHttpThreads)

    private:
        std::vector<std::unique_ptr<HttpThread>> threads;

        void timerCallback() override
        {
            threads.erase (std::remove_if (threads.begin(), threads.end(),
                                           [] (auto& t) { return ! t->isThreadRunning(); }),
                           threads.end());

            if (threads.empty())
                stopTimer();
        }
    };

    JUCE_IMPLEMENT_SINGLETON (AbandonedHttpThreads)
}

//==============================================================================
HttpThread::HttpThread (const juce::String& address, const juce::String& body)
    : juce::Thread ({}), url (address), postData (body)
{
    addListener (this);

    if (postData.isNotEmpty())
    {
        juce::MemoryBlock bytes (postData.toRawUTF8(), postData.getNumBytesAsUTF8());
        stream = std::make_shared<juce::WebInputStream> (url.withPOSTData (bytes), true);
    }
    else
    {
        stream = std::make_shared<juce::WebInputStream> (url, false);
    }

    // The framework's time-out on other platforms; without one, the network
    // library here would wait for a silent server for good.
    stream->withConnectionTimeout (30000);
}

HttpThread::~HttpThread()
{
    jassert (! isThreadRunning());
    removeListener (this);

    const juce::ScopedLock sl (streamLock);
    stream.reset();
}

void HttpThread::run()
{
    std::shared_ptr<juce::WebInputStream> s;

    {
        const juce::ScopedLock sl (streamLock);
        s = stream;
    }

    s->withExtraHeaders ("\r\nContent-Type: application/json");

    // A refused or cancelled connection either fails here or ends with an error and no status.
    auto connected = s->connect (this) && ! s->isError() && s->getStatusCode() > 0;
    auto status = connected ? s->getStatusCode() : -1;

    if (status == 200)
    {
        auto body = s->readEntireStreamAsString();
        juce::Logger::outputDebugString ("HttpThread: " + juce::String (body.getNumBytesAsUTF8()) + " bytes received");

        if (! threadShouldExit() && onSuccess != nullptr)
            onSuccess (parseBody (body));

        juce::Logger::outputDebugString ("HttpThread: successs");
    }
    else
    {
        if (! threadShouldExit() && onFailure != nullptr)
            onFailure (status);

        juce::Logger::outputDebugString ("HttpThread: faild");
    }

    const juce::ScopedLock sl (streamLock);
    stream.reset();
}

juce::var HttpThread::parseBody (juce::String body)
{
    body = body.removeCharacters (juce::String::charToString ((juce::juce_wchar) 0xfeff));

    if (! isSafeForJsonParser (body, maxJsonDepth))
        return {};

    return juce::JSON::parse (body);
}

void HttpThread::exitSignalSent()
{
    std::shared_ptr<juce::WebInputStream> toCancel;

    {
        const juce::ScopedLock sl (streamLock);
        toCancel = stream;
    }

    if (toCancel == nullptr)
        return;

    // Cancelling makes a blocked connect or read return, and a stream cancelled
    // before connecting never connects. But while a host name is being looked
    // up, the network library lets the lookup finish first, which can take many
    // seconds offline; so the cancel never runs on the caller's (the message) thread.
    AbandonedHttpThreads::getInstance();   // so that shutdown waits for it
    ++cancelsInProgress;

    auto cancel = [toCancel]() mutable
    {
        toCancel->cancel();
        toCancel.reset();
        --cancelsInProgress;
    };

    // A thread of its own rather than the framework's self-deleting one, which
    // can free its start lock while the thread that started it still holds it.
    try
    {
        std::thread (cancel).detach();
    }
    catch (const std::system_error&)
    {
        cancel();
    }
}

//==============================================================================
void stopAndDeleteHttpThread (std::unique_ptr<HttpThread>& slot)
{
    if (slot == nullptr)
        return;

    if (slot->isThreadRunning())
    {
        slot->signalThreadShouldExit();

        if (! slot->waitForThreadToExit (500 + 100))
        {
            AbandonedHttpThreads::getInstance()->add (std::move (slot));
            return;
        }
    }

    slot.reset();
}

int getNumAbandonedHttpThreads()
{
    auto* abandoned = AbandonedHttpThreads::getInstanceWithoutCreating();
    return (abandoned != nullptr ? abandoned->size() : 0) + cancelsInProgress.load();
}

} // namespace Brevane
