#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

class QProcess;

// The null sink that the tests listen to and the sound server plays into by default:
// FABULOR_NULL_SINK (set by scripts/speech-services.sh), else "nullsink".
[[nodiscard]] QString DefaultNullSink();

// Records what the sound server plays into its null sink, by running `parec` on the sink's
// monitor, so that a test hears the speech it caused. Sound is a sample louder than a threshold;
// silence is the absence of such samples.
//
// Times are points of std::chrono::steady_clock, the clock a test reads with AudioRecorder::Now()
// before it acts. The time of each sample is reckoned from the order of the samples and the moment
// their data arrived, so it holds even when the test's event loop was busy meanwhile, as long as
// the loop runs before the answer is asked for (QTRY_VERIFY and QSignalSpy::wait let it run).
class AudioRecorder : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;

    // Records the monitor of `sink`; by default of DefaultNullSink().
    explicit AudioRecorder(QString sink = {}, QObject* parent = nullptr);
    ~AudioRecorder() override;
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Starts recording and returns once the first data has come, so that sample times are known;
    // false (with ErrorString) when parec cannot record.
    bool Start();
    [[nodiscard]] QString ErrorString() const { return error_; }

    [[nodiscard]] static Clock::time_point Now() { return Clock::now(); }

    // The time of the first sound recorded at or after `after`; empty when none was recorded yet.
    [[nodiscard]] std::optional<Clock::time_point> FirstSoundAfter(Clock::time_point after) const;
    // The start of the first stretch of silence at least `span` long that begins at or after
    // `after` and has been recorded to its end; empty when there is none yet.
    [[nodiscard]] std::optional<Clock::time_point> SilenceAfter(Clock::time_point after,
                                                                Duration span) const;
    // True when all of [from, to) has been recorded and holds no sound.
    [[nodiscard]] bool SilentBetween(Clock::time_point from, Clock::time_point to) const;
    // Seconds of sound in [from, to), counted in blocks of 10 ms that hold any sound.
    [[nodiscard]] double SoundSeconds(Clock::time_point from, Clock::time_point to) const;
    // For each block of 10 ms of [from, to) that has been recorded, whether it holds sound: the
    // outline of what was heard, to lay over another one.
    [[nodiscard]] std::vector<bool> Envelope(Clock::time_point from, Clock::time_point to) const;
    // The time up to which the recording reaches.
    [[nodiscard]] Clock::time_point RecordedUntil() const;

    // The first sound at or after `after`, waiting up to `timeout` for it; empty when none came.
    std::optional<Clock::time_point> WaitForSound(Clock::time_point after, Duration timeout);
    // The start of the first silence of `span` at or after `after`, waiting up to `timeout` for
    // it to be recorded to its end; empty when none came.
    std::optional<Clock::time_point> WaitForSilence(Clock::time_point after, Duration span,
                                                    Duration timeout);
    // Waits until the recording reaches `until`, so that questions about the time before it have
    // their answer; false when it did not reach it within a few seconds of that time.
    [[nodiscard]] bool WaitRecordedUntil(Clock::time_point until);

    // A sample louder than this (of 32767) is sound. The default lies well above the dither of
    // a resampled silence and well below the quietest phoneme of espeak-ng.
    void SetThreshold(int threshold) { threshold_ = threshold; }

    static constexpr int kRate = 16000;  // samples a second, one channel

private:
    void OnData();
    [[nodiscard]] qsizetype IndexAt(Clock::time_point time) const;
    [[nodiscard]] Clock::time_point TimeOf(qsizetype index) const;
    [[nodiscard]] qsizetype Samples() const { return samples_.size() / 2; }
    [[nodiscard]] bool Loud(qsizetype index) const;

    QString sink_;
    QProcess* process_;
    QByteArray samples_;
    // The earliest time at which the first sample can have been taken: the minimum over all
    // data arrivals of (arrival - duration of the samples received before it).
    std::optional<Clock::time_point> origin_;
    int threshold_ = 400;
    QString error_;
};

// Records what the sound server plays into its null sink to a WAV file (parecord), to keep as a
// test's artifact: what a person would have heard. The file is complete once Stop has run.
class SoundFile : public QObject {
public:
    explicit SoundFile(QObject* parent = nullptr);
    ~SoundFile() override;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool Start(const QString& path);
    void Stop();

private:
    QProcess* process_;
};

// A duration in milliseconds, for the figures a test reports.
[[nodiscard]] inline double Milliseconds(AudioRecorder::Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}
