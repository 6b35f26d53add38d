// The speech engine on speech-dispatcher's own client library.
//
// A story is sent as SSML in short windows with marks after its words, so that the reading
// position is always known. That is what pauses and resumes a reading: speech-dispatcher's own
// PAUSE leaves every client blocked on the 0.11 daemon, so a pause waits for the next mark and
// cancels, and a resume speaks again from that mark. Sending the story in windows also keeps the
// first words of a whole book as quick to start as those of a short one.
//
// The next window is handed over as soon as the daemon begins to speak the one before, so that
// it waits in the daemon's queue and follows without a gap of its own: the synthesiser pauses at
// the end of a message as at the end of a sentence, and that is where a window ends. The daemon
// goes on speaking what a client queued after the client has gone, as when the program crashes;
// the guard (speech_guard.h) ends that speech, from the first window a channel hands over, and
// what a story's connection holds is never more than two windows.
//
// A channel acts on what the daemon reports on a thread of its own, not the user-interface
// thread: a pause takes effect at the next mark however busy the window is, and the next window
// goes out in time. libspeechd reports on its own thread, which may not call the library.
//
// Stories and the system call speak at the "message" priority: messages of that priority queue
// behind each other instead of cancelling, so the next window of a story can wait in the queue
// while the current one is spoken, and the system call never ends a story.

#include "platform/speech_backend.h"
#include "platform/speech_connection.h"
#include "platform/speech_text.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

using SpeechDispatcher::Connection;
using SpeechDispatcher::Event;
using SpeechDispatcher::EventSink;
using Clock = std::chrono::steady_clock;

// A pause waits this long at most for the end of the word: a text whose letters are read one by
// one (a script the voice does not know) may hold no mark for seconds. The channel then stops
// at once and goes on from the last mark it heard.
constexpr auto kLongestPauseWait = std::chrono::milliseconds(600);

// A channel: one story on a connection of its own, driven by a thread of its own. Every call of
// the library for the channel and all of its state belong to that thread; the public operations
// hand their work to it and wait for the answer.
//
// Positions are offsets into the text; the last mark heard is the place to go on from.
class DispatcherChannel final : public SpeechChannelMBS, public EventSink {
public:
    // Connects on its own thread: the caller goes on at once, and what it asks of the channel
    // next waits there for the connection.
    DispatcherChannel() : worker_([this] { Work(); }) {
        Post([this] {
            connection_ = Connection::Open("story", false);
            if (connection_ && (!connection_->Listen(this) || !connection_->UseSsml())) {
                connection_.reset();
            }
        });
    }

    ~DispatcherChannel() override {
        Run([this] {
            pending_.clear();
            pauseBy_.reset();
            state_ = State::Idle;
            connection_.reset();  // ends what it was speaking
            return true;
        });
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    DispatcherChannel(const DispatcherChannel&) = delete;
    DispatcherChannel& operator=(const DispatcherChannel&) = delete;

    bool Speak(const QString& text) override {
        return Run([this, text] { return StartReading(text); });
    }

    bool PauseEndOfWord() override {
        return Run([this] {
            if (!Usable() || !connection_->Alive()) {
                return false;
            }
            if (state_ == State::Speaking) {
                state_ = State::Pausing;
                pauseBy_ = Clock::now() + kLongestPauseWait;
            }
            return true;
        });
    }

    bool ContinueSpeech() override {
        return Run([this] {
            if (!Usable() || !connection_->Alive()) {
                return false;
            }
            switch (state_) {
                case State::Pausing:
                    state_ = State::Speaking;
                    pauseBy_.reset();
                    return true;
                case State::Paused:
                    state_ = State::Speaking;
                    return SendFrom(heard_);
                case State::Speaking:
                case State::Idle:
                    return true;
            }
            return true;
        });
    }

    // On libspeechd's thread: only handed on.
    void Handle(const Event& event) override {
        Post([this, event] { OnEvent(event); });
    }

private:
    enum class State { Idle, Speaking, Pausing, Paused };
    struct Window {
        size_t message;
        qsizetype end;
    };

    // ---- The thread

    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    template <typename Job>
    bool Run(Job job) {
        std::promise<bool> done;
        std::future<bool> answer = done.get_future();
        Post([&] { done.set_value(job()); });
        return answer.get();
    }

    void Work() {
        std::unique_lock lock(mutex_);
        while (true) {
            if (!jobs_.empty()) {
                std::function<void()> job = std::move(jobs_.front());
                jobs_.pop_front();
                lock.unlock();
                job();
                lock.lock();
                continue;
            }
            if (quit_) {
                return;
            }
            if (!pauseBy_) {
                wake_.wait(lock);
            } else if (wake_.wait_until(lock, *pauseBy_) == std::cv_status::timeout &&
                       jobs_.empty()) {
                lock.unlock();
                if (state_ == State::Pausing) {
                    PauseHere();
                }
                pauseBy_.reset();
                lock.lock();
            }
        }
    }

    // ---- The reading, on the thread

    [[nodiscard]] bool Usable() const { return connection_ && !connection_->Lost(); }

    bool StartReading(const QString& text) {
        if (!Usable()) {
            return false;
        }
        if (!pending_.empty() && !connection_->Cancel()) {
            return false;
        }
        pending_.clear();
        pauseBy_.reset();
        text_ = text;
        sent_ = 0;
        heard_ = 0;
        state_ = State::Speaking;
        return SendFrom(0);
    }

    void OnEvent(const Event& event) {
        if (!connection_) {
            return;
        }
        auto found = std::find_if(pending_.begin(), pending_.end(), [&](const Window& window) {
            return window.message == event.message;
        });
        if (found == pending_.end()) {
            return;  // a message that was cancelled or replaced
        }
        const bool lastSent = found + 1 == pending_.end();
        switch (event.type) {
            case SPD_EVENT_BEGIN:
            case SPD_EVENT_INDEX_MARK:
                if (event.type == SPD_EVENT_INDEX_MARK) {
                    OnMark(event.mark);
                }
                // The daemon speaks the last window it was given: the next one waits behind it.
                if (lastSent && state_ == State::Speaking && sent_ < text_.size()) {
                    SendFrom(sent_);
                }
                break;
            case SPD_EVENT_END:
                heard_ = std::max(heard_, found->end);
                pending_.erase(found);
                if (pending_.empty()) {
                    if (state_ == State::Pausing) {
                        state_ = State::Paused;
                        pauseBy_.reset();
                    } else if (state_ == State::Speaking) {
                        SendFrom(sent_);  // a window whose beginning was not reported
                    }
                }
                break;
            case SPD_EVENT_CANCEL:
                // Cancelled by someone else (an "important" message of another client, or a cancel
                // of every client's speech): the reading stops there, and Continue can take it up.
                // A window of it that still waits is cancelled too, so that the reading does not
                // go on by itself further on.
                pending_.clear();
                connection_->Cancel();
                if (state_ == State::Speaking || state_ == State::Pausing) {
                    state_ = State::Paused;
                }
                pauseBy_.reset();
                break;
            default:
                break;
        }
    }

    void OnMark(const QByteArray& mark) {
        bool ok = false;
        const qsizetype place = mark.toLongLong(&ok);
        if (!ok || place < heard_ || place > text_.size()) {
            return;
        }
        heard_ = place;
        if (state_ == State::Pausing) {
            PauseHere();
        }
    }

    void PauseHere() {
        state_ = State::Paused;
        pauseBy_.reset();
        pending_.clear();
        connection_->Cancel();
    }

    bool SendFrom(qsizetype from) {
        const SpeechText::Window window = SpeechText::WindowFrom(text_, from);
        sent_ = window.end;
        if (window.ssml.isEmpty()) {
            if (pending_.empty()) {
                state_ = State::Idle;  // nothing (more) to say
            }
            return true;
        }
        const int id = connection_->Say(window.ssml.toUtf8());
        if (id <= 0) {
            return false;
        }
        pending_.push_back({static_cast<size_t>(id), window.end});
        // From the first window the daemon holds, it must end with the process. The guard is
        // made only then: it is a fork, which holds up every thread of the program while it
        // copies it, and a channel that never speaks needs none.
        connection_->EndWithTheProcess();
        return true;
    }

    // Touched by the thread only.
    std::unique_ptr<Connection> connection_;
    QString text_;
    qsizetype sent_ = 0;   // the text up to here has been handed to the daemon
    qsizetype heard_ = 0;  // the text up to here has been spoken
    State state_ = State::Idle;
    std::deque<Window> pending_;
    std::optional<Clock::time_point> pauseBy_;  // while pausing: when to stop without a mark

    std::mutex mutex_;  // guards jobs_ and quit_
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    std::thread worker_;  // last: it starts once the rest is made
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

    std::shared_ptr<SpeechChannelMBS> NewChannel() override {
        return std::make_shared<DispatcherChannel>();
    }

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
        const QByteArray address = SpeechDispatcher::DefaultAddress();
        if (!system_ || system_->Lost() || address != address_) {
            system_.reset();
            system_ = Connection::Open("system", true);
            address_ = address;
        }
        return system_ != nullptr;
    }

    // The system call's own connection, which also answers whether the daemon is there.
    std::unique_ptr<Connection> system_;
    QByteArray address_;
};

}  // namespace

namespace SpeechBackend {

std::shared_ptr<Engine> Dispatcher() {
    static const std::shared_ptr<Engine> engine = std::make_shared<DispatcherEngine>();
    return engine;
}

}  // namespace SpeechBackend
