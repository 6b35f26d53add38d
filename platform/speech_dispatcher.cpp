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
#include "platform/speech_connection.h"
#include "platform/speech_text.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace {

using SpeechDispatcher::Connection;
using SpeechDispatcher::Event;
using SpeechDispatcher::EventSink;

// The first window is short so that the synthesiser starts speaking at once; each later one is
// queued while the one before is spoken. They stay short (about half a minute) because the daemon
// goes on speaking what a client queued after the client has gone, as when the program crashes.
constexpr qsizetype kFirstWindowChars = 100;
constexpr qsizetype kWindowChars = 600;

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

    bool SendFrom(qsizetype from, qsizetype budget) {
        const SpeechText::Window window = SpeechText::WindowFrom(text_, from, budget);
        if (window.ssml.isEmpty()) {
            sent_ = window.end;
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
        sent_ = window.end;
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
    SpeechDispatcher::PrepareEvents();
    static const std::shared_ptr<Engine> engine = std::make_shared<DispatcherEngine>();
    return engine;
}

}  // namespace SpeechBackend
