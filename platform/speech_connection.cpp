/*
 * Wraps one threaded libspeechd connection to speech-dispatcher and forwards its events to a sink.
 * Events pass through a process-wide router keyed by client id, where Listen registers the sink
 * and Unlisten removes it. A failed command marks the connection lost, after which Say, Cancel,
 * Alive and HasSpeakingModule return at once without using the socket. Commands run under a
 * SigpipeGuard, since writing to a daemon that has gone raises SIGPIPE.
 */
#include "platform/speech_connection.h"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace SpeechDispatcher {

namespace {

constexpr const char* kClientName = "fabulor";

// libspeechd's callbacks carry no user data, only the connection's client id. The router finds
// the sink by the client id and hands it the event while holding its lock, so that once a sink
// is removed no event reaches it any more.
class EventRouter {
public:
    static EventRouter& Instance() {
        // Never destroyed: libspeechd threads may report up to the last moment of the process.
        static EventRouter* router = new EventRouter;
        return *router;
    }

    void Add(size_t client, EventSink* sink) {
        std::lock_guard lock(mutex_);
        // The router does not own the sink, which must be removed before it is destroyed. A second
        // sink for the same id replaces the first.
        sinks_[client] = sink;
    }
    void Remove(size_t client, const EventSink* sink) {
        std::lock_guard lock(mutex_);
        auto found = sinks_.find(client);
        // The sink is compared too, so a connection cannot remove one that was registered later
        // under the same id.
        if (found != sinks_.end() && found->second == sink) {
            sinks_.erase(found);
        }
    }
    void Post(size_t client, const Event& event) {
        std::lock_guard lock(mutex_);
        auto found = sinks_.find(client);
        if (found != sinks_.end()) {
            // Handle runs with the mutex held, so it must not add or remove a sink: the mutex is
            // not recursive and would deadlock. Events for an unknown id are dropped.
            found->second->Handle(event);
        }
    }

private:
    std::mutex mutex_;
    std::map<size_t, EventSink*> sinks_;
};

void OnEvent(size_t message, size_t client, SPDNotificationType type) {
    EventRouter::Instance().Post(client, {type, message, {}});
}

void OnMark(size_t message, size_t client, SPDNotificationType type, char* mark) {
    // The mark's bytes are copied, so the event does not depend on libspeechd's buffer.
    EventRouter::Instance().Post(client, {type, message, QByteArray(mark ? mark : "")});
}

// False when libspeechd's address is a Unix socket at which nobody listens.
bool MayAnswer() {
    char* error = nullptr;
    SPDConnectionAddress* address = spd_get_default_address(&error);
    std::free(error);
    if (!address) {
        return false;
    }
    // Stays true where nothing is tried: for an inet address, and for a path too long for a socket
    // address.
    bool answers = true;
    if (address->method == SPD_METHOD_UNIX_SOCKET && address->unix_socket_name) {
        if (const auto peer = UnixSocketAddress(address->unix_socket_name)) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            answers = fd >= 0 &&
                      ::connect(fd, reinterpret_cast<const sockaddr*>(&*peer), sizeof *peer) == 0;
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    SPDConnectionAddress__free(address);
    return answers;
}

}  // namespace

SigpipeGuard::SigpipeGuard() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the guard belongs to someone else, and the destructor must
    // leave it there.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
}

SigpipeGuard::~SigpipeGuard() {
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE raised under the guard is taken off the pending set before the old mask returns;
    // otherwise it would be delivered on unblocking and by default end the process. The zero
    // timeout keeps the wait from blocking.
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec zero{};
        sigtimedwait(&pipe, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

std::unique_ptr<Connection> Connection::Open(const char* name, bool autospawn) {
    // spd_open2() loses memory whenever it fails, so an address that plainly leads nowhere
    // is not handed to it.
    const bool defaultAddress = !qEnvironmentVariableIsSet("SPEECHD_ADDRESS");
    // The probe is skipped only if autospawn is asked for and SPEECHD_ADDRESS is not set, because
    // then a silent socket is no obstacle: spd_open2() may start the daemon. With the variable
    // set, autospawn is turned off whatever the caller asked.
    if ((!autospawn || !defaultAddress) && !MayAnswer()) {
        return nullptr;
    }
    SigpipeGuard guard;
    char* error = nullptr;
    SPDConnection* raw = spd_open2(kClientName, name, nullptr, SPD_MODE_THREADED, nullptr,
                                   autospawn && defaultAddress, &error);
    std::free(error);
    if (!raw) {
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(raw));
}

Connection::~Connection() {
    // The sink goes first, so that it gets no events from the cancel and close that follow.
    Unlisten();
    SigpipeGuard guard;
    if (!lost_) {
        spd_cancel(raw_);
    }
    spd_close(raw_);
    watch_.reset();  // only once the connection is closed
}

bool Connection::Listen(EventSink* sink) {
    // The callbacks are in place before notifications are turned on, since events can arrive from
    // another thread from then on.
    raw_->callback_begin = OnEvent;
    raw_->callback_end = OnEvent;
    raw_->callback_cancel = OnEvent;
    raw_->callback_im = OnMark;
    SigpipeGuard guard;
    const size_t id = ClientId();
    // Without a client id no event could be routed, so an id of 0 loses the connection just as a
    // refused notification request does.
    if (id == 0 || spd_set_notification_on(raw_, SPD_ALL) != 0) {
        lost_ = true;
        return false;
    }
    client_ = id;
    sink_ = sink;
    EventRouter::Instance().Add(client_, sink_);
    return true;
}

void Connection::EndWithTheProcess() {
    // Starts the watch at most once. It needs the client id that Listen stores, so Listen has to
    // succeed first.
    if (!lost_ && !watch_) {
        watch_ = SpeechGuard::Start(client_);
    }
}

bool Connection::UseSsml() {
    SigpipeGuard guard;
    return Check(spd_set_data_mode(raw_, SPD_DATA_SSML) == 0);
}

int Connection::Say(const QByteArray& utf8) {
    if (lost_) {
        return -1;
    }
    SigpipeGuard guard;
    const int id = spd_say(raw_, SPD_MESSAGE, utf8.constData());
    // A message id is positive; any other result marks the connection lost and is still returned
    // to the caller.
    Check(id > 0);
    return id;
}

bool Connection::Cancel() {
    if (lost_) {
        return false;
    }
    SigpipeGuard guard;
    return Check(spd_cancel(raw_) == 0);
}

bool Connection::Alive() {
    if (lost_) {
        return false;
    }
    SigpipeGuard guard;
    // The query serves only as a round trip to the daemon: its answer is not looked at, just
    // whether the command succeeded.
    return Check(spd_execute_command(raw_, "GET OUTPUT_MODULE") == 0);
}

std::optional<bool> Connection::HasSpeakingModule() {
    if (lost_) {
        return std::nullopt;
    }
    SigpipeGuard guard;
    char** modules = spd_list_modules(raw_);
    // No value means the list could not be had, which differs from false: a list that is empty or
    // names only "dummy". A list of "dummy" and one other module gives true.
    if (!Check(modules != nullptr)) {
        return std::nullopt;
    }
    bool speaking = false;
    for (char** module = modules; *module; ++module) {
        if (qstrcmp(*module, "dummy") != 0) {
            speaking = true;
        }
    }
    free_spd_modules(modules);
    return speaking;
}

// spd_get_client_id() reads past a missing reply when the daemon has just gone, so the
// reply ("245-<id>") is read here.
size_t Connection::ClientId() {
    char* reply = nullptr;
    const int result = spd_execute_command_with_reply(raw_, "HISTORY GET CLIENT_ID", &reply);
    const QByteArray text(reply ? reply : "");
    std::free(reply);
    if (result != 0 || !text.startsWith("245-")) {
        return 0;
    }
    bool ok = false;
    // The digits lie between the four-character prefix and the carriage return. In "245-17\r\n"
    // the return is at index 6, so two characters are taken and the id is 17. Text that is not a
    // number gives 0, the same as a failed command.
    const qulonglong id = text.mid(4, text.indexOf('\r') - 4).toULongLong(&ok);
    return ok ? static_cast<size_t>(id) : 0;
}

bool Connection::Check(bool ok) {
    // Success does not clear an earlier loss.
    if (!ok) {
        lost_ = true;
    }
    return ok;
}

void Connection::Unlisten() {
    if (sink_) {
        EventRouter::Instance().Remove(client_, sink_);
        // Makes a repeated call do nothing.
        sink_ = nullptr;
    }
}

std::optional<sockaddr_un> UnixSocketAddress(const char* path) {
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    const size_t length = std::strlen(path);
    // A path that fills the array is refused too, so that a zero byte from the cleared struct
    // always ends it: with 108 bytes, 107 characters fit.
    if (length >= sizeof peer.sun_path) {
        return std::nullopt;
    }
    std::memcpy(peer.sun_path, path, length);
    return peer;
}

// A connection made to another address no longer tells whether the service is there.
QByteArray DefaultAddress() {
    char* error = nullptr;
    SPDConnectionAddress* address = spd_get_default_address(&error);
    std::free(error);
    if (!address) {
        return {};
    }
    // The prefix keeps the two kinds of address apart; host "h" with port 5 gives "inet:h:5". The
    // key holds its own copy of the text, so the address can be freed before it is returned. An
    // empty key means that no address was found.
    QByteArray key = address->method == SPD_METHOD_UNIX_SOCKET
                         ? QByteArray("unix:") + address->unix_socket_name
                         : QByteArray("inet:") + address->inet_socket_host + ':' +
                               QByteArray::number(address->inet_socket_port);
    SPDConnectionAddress__free(address);
    return key;
}

}  // namespace SpeechDispatcher
