/*
 * Puts a recording engine in the place of the speech engine, so that tests can read what was asked
 * of it. UseRecorder makes a Recorder with a fresh Session and installs it; the channels it hands
 * out share that Session, append their operations to its log and answer with its settings. Log and
 * ClearLog reach the same Session through CurrentSession, which is null until UseRecorder runs and
 * again after UseSystem.
 */
#include "platform/speechtesting.h"

#include "platform/speech_backend.h"

#include <memory>
#include <utility>

namespace {

struct Session {
    SpeechTesting::Settings settings;
    QStringList log;
    int channels = 0;
};

class RecordedChannel final : public SpeechChannelMBS {
public:
    RecordedChannel(std::shared_ptr<Session> session, int number)
        : session_(std::move(session)), number_(number) {
        Write(QStringLiteral("new channel ") + QString::number(number_));
    }
    // Written when the last shared pointer to the channel goes, so its place in the log shows when
    // the caller let go.
    ~RecordedChannel() override { Write(QString::number(number_) + QStringLiteral(" release")); }

    bool Speak(const QString& text) override {
        // Logged whatever the result, so a Speak set to fail still leaves its entry.
        Write(QString::number(number_) + QStringLiteral(" speak: ") + text);
        return session_->settings.speakResult;
    }
    bool PauseEndOfWord() override {
        Write(QString::number(number_) + QStringLiteral(" pause"));
        return session_->settings.pauseResult;
    }
    bool ContinueSpeech() override {
        Write(QString::number(number_) + QStringLiteral(" continue"));
        return session_->settings.continueResult;
    }

private:
    void Write(const QString& entry) { session_->log.append(entry); }

    // Shared ownership: a channel may outlive its Recorder and still needs the log and settings.
    std::shared_ptr<Session> session_;
    int number_;
};

class Recorder final : public SpeechBackend::Engine {
public:
    explicit Recorder(SpeechTesting::Settings settings) : session_(std::make_shared<Session>()) {
        session_->settings = settings;
    }

    SpeechBackend::Probe Query() override {
        return {session_->settings.available, session_->settings.hasVoice};
    }
    std::shared_ptr<SpeechChannelMBS> NewChannel() override {
        return std::make_shared<RecordedChannel>(session_, ++session_->channels);
    }
    void SpeakSystem(const QString& text, bool interrupt) override {
        session_->log.append(
            (interrupt ? QStringLiteral("system interrupt: ") : QStringLiteral("system: ")) + text);
    }

    [[nodiscard]] const std::shared_ptr<Session>& session() const { return session_; }

private:
    std::shared_ptr<Session> session_;
};

std::shared_ptr<Session>& CurrentSession() {
    static std::shared_ptr<Session> session;
    return session;
}

}  // namespace

namespace SpeechTesting {

void UseRecorder(Settings settings) {
    auto recorder = std::make_shared<Recorder>(settings);
    // Taken before the move below, which leaves recorder null.
    CurrentSession() = recorder->session();
    SpeechBackend::SetCurrent(std::move(recorder));
}

void UseSystem() {
    CurrentSession().reset();
    SpeechBackend::SetCurrent(SpeechBackend::Dispatcher());
}

QStringList Log() {
    const auto& session = CurrentSession();
    return session ? session->log : QStringList();
}

void ClearLog() {
    if (const auto& session = CurrentSession()) {
        // Only the entries go; numbering runs on, so after channels 1 and 2 the next is still 3.
        session->log.clear();
    }
}

}  // namespace SpeechTesting
