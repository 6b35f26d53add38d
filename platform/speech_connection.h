#pragma once

// A connection to speech-dispatcher through its own client library, and what it reports.

#include "platform/speech_guard.h"

#include <QByteArray>

#include <libspeechd.h>
#include <signal.h>
#include <sys/un.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace SpeechDispatcher {

// libspeechd writes to its socket with write(): once the daemon is gone that raises SIGPIPE,
// which would end the program. The signal is held back for the calling thread and a SIGPIPE
// raised meanwhile is taken off it, so a lost connection shows as a failed call instead.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t old_{};
    bool wasPending_ = false;
};

// What a connection's callbacks report.
struct Event {
    SPDNotificationType type;
    size_t message;
    QByteArray mark;
};

// Handles a connection's events on libspeechd's own thread, where calling the library would
// deadlock: a sink only hands them on, and quickly.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void Handle(const Event& event) = 0;
};

// One connection to the daemon; closing it ends what it queued.
class Connection {
public:
    // Null when the daemon cannot be reached. With autospawn libspeechd may start the daemon,
    // which it can only do at the default address.
    static std::unique_ptr<Connection> Open(const char* name, bool autospawn);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reports BEGIN, END, CANCEL and index marks of this connection's messages to the sink until
    // the connection closes; the sink outlives the connection.
    bool Listen(EventSink* sink);
    bool UseSsml();
    // Has what this connection queued end also when the process dies without closing it. Call
    // after Listen.
    void EndWithTheProcess();
    // The message id, or -1 when the connection is gone.
    int Say(const QByteArray& utf8);
    bool Cancel();
    // A round trip that changes nothing: does the daemon still answer?
    bool Alive();
    // Whether the daemon has an output module that speaks (its "dummy" module only plays a
    // recording that says there is no synthesiser). Empty when the connection is gone.
    std::optional<bool> HasSpeakingModule();

    [[nodiscard]] bool Lost() const { return lost_; }

private:
    explicit Connection(SPDConnection* raw) : raw_(raw) {}
    size_t ClientId();
    bool Check(bool ok);
    void Unlisten();

    SPDConnection* raw_;
    bool lost_ = false;
    size_t client_ = 0;
    EventSink* sink_ = nullptr;
    std::unique_ptr<SpeechGuard::Watch> watch_;
};

// Where libspeechd looks for the daemon now (SPEECHD_ADDRESS, else the runtime folder).
QByteArray DefaultAddress();
// The address of a Unix socket; empty when the path is too long for one.
std::optional<sockaddr_un> UnixSocketAddress(const char* path);

}  // namespace SpeechDispatcher
