/*
 * Runs parec on a sink's monitor, keeps the 16-bit samples in memory and answers questions about
 * sound and silence by scanning them. OnData appends each arrival and refines origin_, the
 * estimated time of the first sample; IndexAt and TimeOf convert between clock times and sample
 * indices through it. The queries see only what OnData has taken in, so Start must have succeeded
 * and events must be processed before they are asked; the Wait methods do that through
 * QTest::qWaitFor. SoundFile stands apart and has parecord write a WAV file instead.
 */
#include "support/audiorecorder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// At 16000 samples a second this is 160 samples.
constexpr qsizetype kBlock = AudioRecorder::kRate / 100;  // 10 ms

int TimeoutMs(AudioRecorder::Duration timeout) {
    return static_cast<int>(timeout.count());
}
}  // namespace

QString DefaultNullSink() {
    return qEnvironmentVariable("FABULOR_NULL_SINK", QStringLiteral("nullsink"));
}

AudioRecorder::AudioRecorder(QString sink, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), process_(new QProcess(this)) {
    if (sink_.isEmpty()) {
        sink_ = DefaultNullSink();
    }
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    connect(process_, &QProcess::readyReadStandardOutput, this, &AudioRecorder::OnData);
}

AudioRecorder::~AudioRecorder() {
    // parec writes no file here, so killing it at once loses nothing.
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

bool AudioRecorder::Start() {
    // Raw mono s16le means two bytes a sample and no header to skip, which Samples and Loud count
    // on. The short latency keeps the arrival of data close to the time it was played.
    process_->start(QStringLiteral("parec"),
                    {QStringLiteral("--device=") + sink_ + QStringLiteral(".monitor"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--raw"),
                     QStringLiteral("--latency-msec=10")});
    if (!process_->waitForStarted(3000)) {
        error_ = QStringLiteral("parec did not start: ") + process_->errorString();
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // waitForReadyRead emits readyReadStandardOutput itself, so OnData runs and sets origin_
    // inside this loop without an event loop. The loop also ends when parec exits early.
    while (!origin_ && Clock::now() < deadline && process_->state() == QProcess::Running) {
        process_->waitForReadyRead(100);
    }
    if (!origin_) {
        error_ = QStringLiteral("parec records nothing: ") +
                 QString::fromLocal8Bit(process_->readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

void AudioRecorder::OnData() {
    const auto arrival = Clock::now();
    samples_ += process_->readAllStandardOutput();
    // Samples() already counts the new data, so `before` is the length of the whole recording. If
    // 1600 samples are there at 10.25 s, the origin is 10.25 - 0.1 = 10.15 s; if 3200 are there at
    // 10.30 s, it is 10.10 s. Late deliveries only push the estimate later, so the smallest one is
    // the closest.
    const auto before = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(Samples()) / kRate));
    const auto origin = arrival - before;
    if (!origin_ || origin < *origin_) {
        origin_ = origin;
    }
}

qsizetype AudioRecorder::IndexAt(Clock::time_point time) const {
    // Times up to the origin map to the first sample, so a scan never starts at a negative index.
    if (!origin_ || time <= *origin_) {
        return 0;
    }
    const double seconds = std::chrono::duration<double>(time - *origin_).count();
    return static_cast<qsizetype>(seconds * kRate);
}

AudioRecorder::Clock::time_point AudioRecorder::TimeOf(qsizetype index) const {
    // Before any data this is the clock's epoch, so RecordedUntil stays behind every real time and
    // WaitRecordedUntil keeps waiting.
    return origin_.value_or(Clock::time_point{}) +
           std::chrono::duration_cast<Clock::duration>(
               std::chrono::duration<double>(static_cast<double>(index) / kRate));
}

bool AudioRecorder::Loud(qsizetype index) const {
    qint16 sample;
    // The index must be below Samples(). memcpy reads the two bytes without asking for alignment
    // of the byte array.
    std::memcpy(&sample, samples_.constData() + index * 2, sizeof sample);
    return std::abs(int{sample}) > threshold_;
}

std::optional<AudioRecorder::Clock::time_point> AudioRecorder::FirstSoundAfter(
    Clock::time_point after) const {
    for (qsizetype i = IndexAt(after); i < Samples(); ++i) {
        if (Loud(i)) {
            return TimeOf(i);
        }
    }
    return std::nullopt;
}

std::optional<AudioRecorder::Clock::time_point> AudioRecorder::SilenceAfter(Clock::time_point after,
                                                                            Duration span) const {
    // A span of 200 ms needs 200 * 16000 / 1000 = 3200 quiet samples.
    const qsizetype needed = static_cast<qsizetype>(span.count()) * kRate / 1000;
    qsizetype quietFrom = IndexAt(after);
    for (qsizetype i = quietFrom; i < Samples(); ++i) {
        if (Loud(i)) {
            // A loud sample restarts the stretch just behind itself. With 3200 needed and a loud
            // sample at 5000, quietFrom is 5001 and the test below first holds at i = 8200; the
            // result is the time of 5001, not of 8200.
            quietFrom = i + 1;
        } else if (i + 1 - quietFrom >= needed) {
            return TimeOf(quietFrom);
        }
    }
    return std::nullopt;
}

bool AudioRecorder::SilentBetween(Clock::time_point from, Clock::time_point to) const {
    const qsizetype end = IndexAt(to);
    // Without this check a stretch not yet recorded would pass as silent.
    if (!origin_ || end > Samples()) {
        return false;
    }
    for (qsizetype i = IndexAt(from); i < end; ++i) {
        if (Loud(i)) {
            return false;
        }
    }
    return true;
}

double AudioRecorder::SoundSeconds(Clock::time_point from, Clock::time_point to) const {
    const std::vector<bool> blocks = Envelope(from, to);
    // Three blocks with sound give 3 * 160 / 16000 = 0.03 s. A shorter last block counts as a full
    // one.
    return static_cast<double>(std::count(blocks.begin(), blocks.end(), true)) * kBlock / kRate;
}

std::vector<bool> AudioRecorder::Envelope(Clock::time_point from, Clock::time_point to) const {
    const qsizetype end = std::min(IndexAt(to), Samples());
    std::vector<bool> blocks;
    // Blocks are counted from `from`, not from the start of the recording, so two outlines line up
    // when their `from` times match.
    for (qsizetype block = IndexAt(from); block < end; block += kBlock) {
        const qsizetype blockEnd = std::min(block + kBlock, end);
        bool sound = false;
        for (qsizetype i = block; i < blockEnd && !sound; ++i) {
            sound = Loud(i);
        }
        blocks.push_back(sound);
    }
    return blocks;
}

AudioRecorder::Clock::time_point AudioRecorder::RecordedUntil() const {
    return TimeOf(Samples());
}

std::optional<AudioRecorder::Clock::time_point> AudioRecorder::WaitForSound(Clock::time_point after,
                                                                            Duration timeout) {
    (void)QTest::qWaitFor([&] { return FirstSoundAfter(after).has_value(); }, TimeoutMs(timeout));
    // Asked again because the wait yields only a bool; after a timeout this is empty unless the
    // sound has come in by then.
    return FirstSoundAfter(after);
}

std::optional<AudioRecorder::Clock::time_point> AudioRecorder::WaitForSilence(
    Clock::time_point after, Duration span, Duration timeout) {
    (void)QTest::qWaitFor([&] { return SilenceAfter(after, span).has_value(); },
                          TimeoutMs(timeout));
    return SilenceAfter(after, span);
}

bool AudioRecorder::WaitRecordedUntil(Clock::time_point until) {
    // The recording comes in as it is played: it reaches `until` at that time, and a few
    // seconds later only when the sound server has stopped playing.
    const auto timeout =
        std::chrono::duration_cast<Duration>(until - Now()) + std::chrono::seconds(5);
    // For a time 2 s ahead the wait is up to 7 s. For one more than 5 s past the sum is negative
    // and becomes zero, and the condition is still asked once.
    return QTest::qWaitFor([&] { return RecordedUntil() >= until; },
                           TimeoutMs(std::max(timeout, Duration::zero())));
}

// ---- SoundFile

SoundFile::SoundFile(QObject* parent) : QObject(parent), process_(new QProcess(this)) {}

SoundFile::~SoundFile() {
    Stop();
}

bool SoundFile::Start(const QString& path) {
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->start(QStringLiteral("parecord"),
                    {QStringLiteral("--device=") + DefaultNullSink() + QStringLiteral(".monitor"),
                     QStringLiteral("--file-format=wav"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=%1").arg(AudioRecorder::kRate),
                     QStringLiteral("--channels=1"), path});
    // True means only that parecord is running, not that it has written anything yet.
    return process_->waitForStarted(3000);
}

void SoundFile::Stop() {
    // Lets the destructor call Stop after a test already has, or when Start never ran.
    if (process_->state() == QProcess::NotRunning) {
        return;
    }
    // On SIGTERM parecord finishes the WAV header; a kill would leave it unfinished.
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}
