#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A speech-dispatcher of the caller's own that speaks into a null sink of its own, so that what
// a test hears is its own doing only, even while other programs speak on the shared service. While
// it lives, libspeechd in this process and in the programs it starts (spd-say) is pointed at it
// through SPEECHD_ADDRESS. Needs the sound server that scripts/speech-services.sh starts.
class PrivateSpeechService {
public:
    PrivateSpeechService();
    ~PrivateSpeechService();
    PrivateSpeechService(const PrivateSpeechService&) = delete;
    PrivateSpeechService& operator=(const PrivateSpeechService&) = delete;

    // Makes the sink when needed and starts the daemon; false (with ErrorString) on failure.
    bool Start();
    // Ends the daemon at once, as a crash would.
    void Kill();
    [[nodiscard]] QString Sink() const { return sink_; }
    [[nodiscard]] QString ErrorString() const { return error_; }

private:
    QTemporaryDir dir_;
    QString sink_;
    QString module_;  // the sink's module in the sound server
    QByteArray oldAddress_;
    bool hadAddress_;
    QString error_;
};
