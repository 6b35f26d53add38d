// The speech engine on speech-dispatcher's own client library.
//
// A story is sent as SSML in windows of words with a mark after every word, so that the reading
// position is always known. That is what pauses and resumes a reading: speech-dispatcher's own
// PAUSE leaves every client blocked on the 0.11 daemon, so a pause waits for the next mark and
// cancels, and a resume speaks again from the word after it. Sending the story in windows also
// keeps the first words of a whole book as quick to start as those of a short one.
//
// Stories and the system call speak at the "message" priority: messages of that priority queue
// behind each other instead of cancelling, so the next window of a story can wait in the queue
// while the current one is spoken, and the system call never ends a story.

#include "platform/speech_backend.h"

#include <QObject>

#include <libspeechd.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

constexpr const char* kClientName = "fabulor";
// The first window is short so that the synthesiser starts speaking at once; each later one is
// queued while the one before is spoken. They stay short (about half a minute) because the daemon
// goes on speaking what a client queued after the client has gone, as when the program crashes.
constexpr qsizetype kFirstWindowChars = 100;
constexpr qsizetype kWindowChars = 600;

// libspeechd writes to its socket with write(): once the daemon is gone that raises SIGPIPE,
// which would end the program. The signal is held back for the calling thread and a SIGPIPE
// raised meanwhile is taken off it, so a lost connection shows as a failed call instead.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~SigpipeGuard() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{};
            sigtimedwait(&pipe, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t old_{};
    bool wasPending_ = false;
};

// What a connection's callbacks report; handled on the user-interface thread.
struct Event {
    SPDNotificationType type;
    size_t message;
    QByteArray mark;
};

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void Handle(const Event& event) = 0;
};

// libspeechd's callbacks carry no user data, only the connection's client id, and they run on
// the library's own thread, where calling the library again would deadlock. The router finds the
// sink by the client id and hands the event to the user-interface thread; a sink that has gone
// meanwhile never sees it.
class EventRouter {
public:
    static EventRouter& Instance() {
        // Never destroyed: libspeechd threads may report up to the last moment of the process.
        static EventRouter* router = new EventRouter;
        return *router;
    }

    void Add(size_t client, std::weak_ptr<EventSink> sink) {
        std::lock_guard lock(mutex_);
        sinks_[client] = std::move(sink);
    }
    void Remove(size_t client, const EventSink* sink) {
        std::lock_guard lock(mutex_);
        auto found = sinks_.find(client);
        if (found != sinks_.end()) {
            auto held = found->second.lock();
            if (!held || held.get() == sink) {
                sinks_.erase(found);
            }
        }
    }
    void Post(size_t client, Event event) {
        std::weak_ptr<EventSink> sink;
        {
            std::lock_guard lock(mutex_);
            auto found = sinks_.find(client);
            if (found == sinks_.end()) {
                return;
            }
            sink = found->second;
        }
        QMetaObject::invokeMethod(
            &context_,
            [sink = std::move(sink), event = std::move(event)] {
                if (auto held = sink.lock()) {
                    held->Handle(event);
                }
            },
            Qt::QueuedConnection);
    }

    // Made on the user-interface thread, before the first connection.
    static void Prepare() { Instance(); }

private:
    std::mutex mutex_;
    std::map<size_t, std::weak_ptr<EventSink>> sinks_;
    QObject context_;
};

void OnEvent(size_t message, size_t client, SPDNotificationType type) {
    EventRouter::Instance().Post(client, {type, message, {}});
}

void OnMark(size_t message, size_t client, SPDNotificationType type, char* mark) {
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
    bool answers = true;
    if (address->method == SPD_METHOD_UNIX_SOCKET && address->unix_socket_name) {
        sockaddr_un peer{};
        peer.sun_family = AF_UNIX;
        const size_t length = std::strlen(address->unix_socket_name);
        if (length < sizeof peer.sun_path) {
            std::memcpy(peer.sun_path, address->unix_socket_name, length);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            answers =
                fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    SPDConnectionAddress__free(address);
    return answers;
}

// One connection to the daemon; closing it ends what it queued.
class Connection {
public:
    // Null when the daemon cannot be reached. With autospawn libspeechd may start the daemon,
    // which it can only do at the default address.
    static std::unique_ptr<Connection> Open(const char* name, bool autospawn) {
        // spd_open2() loses memory whenever it fails, so an address that plainly leads nowhere
        // is not handed to it.
        const bool defaultAddress = !qEnvironmentVariableIsSet("SPEECHD_ADDRESS");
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

    ~Connection() {
        Unlisten();
        SigpipeGuard guard;
        if (!lost_) {
            spd_cancel(raw_);
        }
        spd_close(raw_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reports BEGIN, END, CANCEL and index marks of this connection's messages to the sink.
    bool Listen(std::weak_ptr<EventSink> sink, const EventSink* self) {
        raw_->callback_begin = OnEvent;
        raw_->callback_end = OnEvent;
        raw_->callback_cancel = OnEvent;
        raw_->callback_im = OnMark;
        SigpipeGuard guard;
        const size_t id = ClientId();
        if (id == 0 || spd_set_notification_on(raw_, SPD_ALL) != 0) {
            lost_ = true;
            return false;
        }
        client_ = id;
        self_ = self;
        EventRouter::Instance().Add(client_, std::move(sink));
        return true;
    }

    bool UseSsml() {
        SigpipeGuard guard;
        return Check(spd_set_data_mode(raw_, SPD_DATA_SSML) == 0);
    }

    // The message id, or -1 when the connection is gone.
    int Say(const QByteArray& utf8) {
        if (lost_) {
            return -1;
        }
        SigpipeGuard guard;
        const int id = spd_say(raw_, SPD_MESSAGE, utf8.constData());
        Check(id > 0);
        return id;
    }

    bool Cancel() {
        if (lost_) {
            return false;
        }
        SigpipeGuard guard;
        return Check(spd_cancel(raw_) == 0);
    }

    // A round trip that changes nothing: does the daemon still answer?
    bool Alive() {
        if (lost_) {
            return false;
        }
        SigpipeGuard guard;
        return Check(spd_execute_command(raw_, "GET OUTPUT_MODULE") == 0);
    }

    // Whether the daemon has an output module that speaks (its "dummy" module only plays a
    // recording that says there is no synthesiser). Empty when the connection is gone.
    std::optional<bool> HasSpeakingModule() {
        if (lost_) {
            return std::nullopt;
        }
        SigpipeGuard guard;
        char** modules = spd_list_modules(raw_);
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

    [[nodiscard]] bool Lost() const { return lost_; }

private:
    explicit Connection(SPDConnection* raw) : raw_(raw) {}

    // spd_get_client_id() reads past a missing reply when the daemon has just gone, so the
    // reply ("245-<id>") is read here.
    size_t ClientId() {
        char* reply = nullptr;
        const int result = spd_execute_command_with_reply(raw_, "HISTORY GET CLIENT_ID", &reply);
        const QByteArray text(reply ? reply : "");
        std::free(reply);
        if (result != 0 || !text.startsWith("245-")) {
            return 0;
        }
        bool ok = false;
        const qulonglong id = text.mid(4, text.indexOf('\r') - 4).toULongLong(&ok);
        return ok ? static_cast<size_t>(id) : 0;
    }

    bool Check(bool ok) {
        if (!ok) {
            lost_ = true;
        }
        return ok;
    }
    void Unlisten() {
        if (self_) {
            EventRouter::Instance().Remove(client_, self_);
            self_ = nullptr;
        }
    }

    SPDConnection* raw_;
    bool lost_ = false;
    size_t client_ = 0;
    const EventSink* self_ = nullptr;
};

// XML text may not hold most control characters, lone surrogates or U+FFFE/U+FFFF: one of them
// in a story would make the whole window unreadable to the synthesiser, so it is read as a space.
bool XmlAllowed(char16_t c) {
    if (c < 0x20) {
        return c == u'\t' || c == u'\n' || c == u'\r';
    }
    return c != 0xFFFE && c != 0xFFFF;
}

void AppendEscaped(QString& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || !XmlAllowed(c.unicode())) {
            out += QLatin1Char(' ');
            continue;
        }
        switch (c.unicode()) {
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'"':
                out += QLatin1String("&quot;");
                break;
            case u'\'':
                out += QLatin1String("&apos;");
                break;
            default:
                out += c;
        }
    }
}

bool IsSpace(QChar c) {
    return c.isSpace() || !XmlAllowed(c.unicode());
}

// A channel: one story on a connection of its own.
//
// Positions are offsets into the text. Every word is followed by a mark named after the offset
// just past it, so the last mark heard is the place to go on from.
class DispatcherChannel final : public SpeechChannelMBS, public EventSink {
public:
    static std::shared_ptr<DispatcherChannel> Make() {
        auto channel = std::shared_ptr<DispatcherChannel>(new DispatcherChannel);
        channel->connection_ = Connection::Open("story", false);
        if (channel->connection_) {
            if (!channel->connection_->Listen(channel, channel.get()) ||
                !channel->connection_->UseSsml()) {
                channel->connection_.reset();
            }
        }
        return channel;
    }

    bool Speak(const QString& text) override {
        if (!Usable()) {
            return false;
        }
        if (!pending_.empty() && !connection_->Cancel()) {
            return false;
        }
        pending_.clear();
        text_ = text;
        sent_ = 0;
        heard_ = 0;
        state_ = State::Speaking;
        return SendFrom(0, kFirstWindowChars);
    }

    bool PauseEndOfWord() override {
        if (!Usable() || !connection_->Alive()) {
            return false;
        }
        if (state_ == State::Speaking) {
            state_ = State::Pausing;
        }
        return true;
    }

    bool ContinueSpeech() override {
        if (!Usable() || !connection_->Alive()) {
            return false;
        }
        switch (state_) {
            case State::Pausing:
                state_ = State::Speaking;
                return true;
            case State::Paused:
                state_ = State::Speaking;
                return SendFrom(heard_, kFirstWindowChars);
            case State::Speaking:
            case State::Idle:
                return true;
        }
        return true;
    }

    void Handle(const Event& event) override {
        auto found = std::find_if(pending_.begin(), pending_.end(), [&](const Window& window) {
            return window.message == event.message;
        });
        if (found == pending_.end()) {
            return;  // a message that was cancelled or replaced
        }
        switch (event.type) {
            case SPD_EVENT_INDEX_MARK:
                // Once a window is being heard, the next one waits in the daemon's queue, so that
                // there is no gap between them; sent earlier, it would hold up the first words.
                if (state_ == State::Speaking && found + 1 == pending_.end()) {
                    SendFrom(sent_, kWindowChars);
                }
                OnMark(event.mark);
                break;
            case SPD_EVENT_END:
                heard_ = std::max(heard_, found->end);
                pending_.erase(found);
                if (pending_.empty()) {
                    if (state_ == State::Pausing) {
                        state_ = State::Paused;
                    } else if (sent_ < text_.size()) {
                        SendFrom(sent_, kWindowChars);
                    } else {
                        state_ = State::Idle;  // read to its end
                    }
                }
                break;
            case SPD_EVENT_CANCEL:
                // Cancelled by someone else (an "important" message of another client, or a cancel
                // of every client's speech): the reading stops there, and Continue can take it up.
                pending_.clear();
                connection_->Cancel();
                state_ = State::Paused;
                break;
            default:
                break;
        }
    }

private:
    enum class State { Idle, Speaking, Pausing, Paused };
    struct Window {
        size_t message;
        qsizetype end;
    };

    DispatcherChannel() = default;

    [[nodiscard]] bool Usable() const { return connection_ && !connection_->Lost(); }

    void OnMark(const QByteArray& mark) {
        bool ok = false;
        const qsizetype place = mark.toLongLong(&ok);
        if (!ok || place < heard_ || place > text_.size()) {
            return;
        }
        heard_ = place;
        if (state_ == State::Pausing) {
            state_ = State::Paused;
            pending_.clear();
            connection_->Cancel();
        }
    }

    // Sends the words from `from` on, about `budget` characters of them, ending at the end of a
    // sentence when one is near.
    bool SendFrom(qsizetype from, qsizetype budget) {
        const qsizetype size = text_.size();
        qsizetype start = from;
        while (start < size && IsSpace(text_.at(start))) {
            ++start;
        }
        if (start >= size) {
            sent_ = size;
            if (pending_.empty()) {
                state_ = State::Idle;  // nothing (more) to say
            }
            return true;
        }
        QString ssml = QStringLiteral("<speak>");
        ssml.reserve(budget * 2);
        qsizetype at = start;
        while (at < size) {
            qsizetype wordEnd = at;
            while (wordEnd < size && !IsSpace(text_.at(wordEnd))) {
                ++wordEnd;
            }
            AppendEscaped(ssml, QStringView(text_).mid(at, wordEnd - at));
            ssml += QStringLiteral("<mark name=\"%1\"/>").arg(wordEnd);
            const QChar last = text_.at(wordEnd - 1);
            const bool endsSentence = last == u'.' || last == u'!' || last == u'?';
            qsizetype next = wordEnd;
            while (next < size && IsSpace(text_.at(next))) {
                ++next;
            }
            AppendEscaped(ssml, QStringView(text_).mid(wordEnd, next - wordEnd));
            at = next;
            const qsizetype used = at - start;
            if (used >= budget || (endsSentence && used >= budget / 2)) {
                break;
            }
        }
        ssml += QStringLiteral("</speak>");
        const int id = connection_->Say(ssml.toUtf8());
        if (id <= 0) {
            return false;
        }
        pending_.push_back({static_cast<size_t>(id), at});
        sent_ = at;
        return true;
    }

    std::unique_ptr<Connection> connection_;
    QString text_;
    qsizetype sent_ = 0;   // the text up to here has been handed to the daemon
    qsizetype heard_ = 0;  // the text up to here has been spoken
    State state_ = State::Idle;
    std::deque<Window> pending_;
};

class DispatcherEngine final : public SpeechBackend::Engine {
public:
    SpeechBackend::Probe Query() override {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!Reach()) {
                return {};
            }
            if (auto speaking = system_->HasSpeakingModule()) {
                return {true, *speaking};
            }
            system_.reset();  // the daemon went away since: try a new connection once
        }
        return {};
    }

    std::shared_ptr<SpeechChannelMBS> NewChannel() override { return DispatcherChannel::Make(); }

    void SpeakSystem(const QString& text, bool interrupt) override {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!Reach()) {
                return;
            }
            if (interrupt && !system_->Cancel()) {
                system_.reset();
                continue;
            }
            // A text of spaces says nothing: only the interruption matters.
            if (text.trimmed().isEmpty() || system_->Say(text.toUtf8()) > 0) {
                return;
            }
            system_.reset();
        }
    }

private:
    bool Reach() {
        const QByteArray address = DefaultAddress();
        if (!system_ || system_->Lost() || address != address_) {
            system_.reset();
            system_ = Connection::Open("system", true);
            address_ = address;
        }
        return system_ != nullptr;
    }

    // Where libspeechd looks for the daemon now (SPEECHD_ADDRESS, else the runtime folder): a
    // connection made to another address no longer tells whether the service is there.
    static QByteArray DefaultAddress() {
        char* error = nullptr;
        SPDConnectionAddress* address = spd_get_default_address(&error);
        std::free(error);
        if (!address) {
            return {};
        }
        QByteArray key = address->method == SPD_METHOD_UNIX_SOCKET
                             ? QByteArray("unix:") + address->unix_socket_name
                             : QByteArray("inet:") + address->inet_socket_host + ':' +
                                   QByteArray::number(address->inet_socket_port);
        SPDConnectionAddress__free(address);
        return key;
    }

    // The system call's own connection, which also answers whether the daemon is there.
    std::unique_ptr<Connection> system_;
    QByteArray address_;
};

}  // namespace

namespace SpeechBackend {

std::shared_ptr<Engine> Dispatcher() {
    EventRouter::Prepare();
    static const std::shared_ptr<Engine> engine = std::make_shared<DispatcherEngine>();
    return engine;
}

}  // namespace SpeechBackend
