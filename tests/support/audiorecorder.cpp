#include "support/audiorecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
constexpr qsizetype kBlock = AudioRecorder::kRate / 100;  // 10 ms
}

AudioRecorder::AudioRecorder(QString sink, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), process_(new QProcess(this)) {
    if (sink_.isEmpty()) {
        sink_ = qEnvironmentVariable("FABULOR_NULL_SINK", QStringLiteral("nullsink"));
    }
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    connect(process_, &QProcess::readyReadStandardOutput, this, &AudioRecorder::OnData);
}

AudioRecorder::~AudioRecorder() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

bool AudioRecorder::Start() {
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
    const auto before = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(Samples()) / kRate));
    const auto origin = arrival - before;
    if (!origin_ || origin < *origin_) {
        origin_ = origin;
    }
}

qsizetype AudioRecorder::IndexAt(Clock::time_point time) const {
    if (!origin_ || time <= *origin_) {
        return 0;
    }
    const double seconds = std::chrono::duration<double>(time - *origin_).count();
    return static_cast<qsizetype>(seconds * kRate);
}

AudioRecorder::Clock::time_point AudioRecorder::TimeOf(qsizetype index) const {
    return origin_.value_or(Clock::time_point{}) +
           std::chrono::duration_cast<Clock::duration>(
               std::chrono::duration<double>(static_cast<double>(index) / kRate));
}

bool AudioRecorder::Loud(qsizetype index) const {
    qint16 sample;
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
    const qsizetype needed = static_cast<qsizetype>(span.count()) * kRate / 1000;
    qsizetype quietFrom = IndexAt(after);
    for (qsizetype i = quietFrom; i < Samples(); ++i) {
        if (Loud(i)) {
            quietFrom = i + 1;
        } else if (i + 1 - quietFrom >= needed) {
            return TimeOf(quietFrom);
        }
    }
    return std::nullopt;
}

bool AudioRecorder::SilentBetween(Clock::time_point from, Clock::time_point to) const {
    const qsizetype end = IndexAt(to);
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
    const qsizetype end = std::min(IndexAt(to), Samples());
    qsizetype blocks = 0;
    for (qsizetype block = IndexAt(from); block < end; block += kBlock) {
        const qsizetype blockEnd = std::min(block + kBlock, end);
        for (qsizetype i = block; i < blockEnd; ++i) {
            if (Loud(i)) {
                ++blocks;
                break;
            }
        }
    }
    return static_cast<double>(blocks) * kBlock / kRate;
}

AudioRecorder::Clock::time_point AudioRecorder::RecordedUntil() const {
    return TimeOf(Samples());
}

namespace {

// Runs a short command; its standard output, or empty when it failed.
std::optional<QByteArray> Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

qint64 PidIn(const QString& file) {
    QFile pid(file);
    return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
}

}  // namespace

PrivateSpeechService::PrivateSpeechService()
    : sink_(QStringLiteral("fabulor_test_%1").arg(QCoreApplication::applicationPid())),
      oldAddress_(qgetenv("SPEECHD_ADDRESS")),
      hadAddress_(qEnvironmentVariableIsSet("SPEECHD_ADDRESS")) {}

PrivateSpeechService::~PrivateSpeechService() {
    const qint64 pid = PidIn(dir_.filePath(QStringLiteral("pid")));
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0) {
        (void)QTest::qWaitFor([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 2000);
        Kill();
    }
    if (!module_.isEmpty()) {
        Run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module_});
    }
    if (hadAddress_) {
        qputenv("SPEECHD_ADDRESS", oldAddress_);
    } else {
        qunsetenv("SPEECHD_ADDRESS");
    }
}

bool PrivateSpeechService::Start() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    if (module_.isEmpty()) {
        const auto module = Run(QStringLiteral("pactl"),
                                {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=") + sink_});
        if (!module) {
            error_ = QStringLiteral("cannot make a null sink (is PulseAudio running?)");
            return false;
        }
        module_ = QString::fromLatin1(module->trimmed());
    }
    const QString config = dir_.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    QFile::link(QStringLiteral("/etc/speech-dispatcher/modules"), config + "/modules");
    QFile conf(config + "/speechd.conf");
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = conf.errorString();
        return false;
    }
    conf.write(
        "LogLevel 2\n"
        "AudioOutputMethod \"pulse\"\n"
        "AudioPulseDevice \"" +
        sink_.toUtf8() +
        "\"\n"
        "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
        "DefaultModule espeak-ng\n"
        "DefaultLanguage \"en\"\n");
    conf.close();

    const QString socket = dir_.filePath(QStringLiteral("speechd.sock"));
    QFile::remove(socket);
    QProcess daemon;
    daemon.setStandardInputFile(QProcess::nullDevice());
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(dir_.filePath(QStringLiteral("start.log")), QIODevice::Append);
    daemon.start(QStringLiteral("speech-dispatcher"),
                 {QStringLiteral("--run-daemon"), QStringLiteral("--timeout"), QStringLiteral("0"),
                  QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                  QStringLiteral("--socket-path"), socket, QStringLiteral("--pid-file"),
                  dir_.filePath(QStringLiteral("pid")), QStringLiteral("--log-dir"), dir_.path(),
                  QStringLiteral("--config-dir"), config});
    if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0 ||
        !QTest::qWaitFor([&] { return QFileInfo(socket).exists(); }, 5000)) {
        error_ = QStringLiteral("speech-dispatcher did not start; see ") +
                 dir_.filePath(QStringLiteral("start.log"));
        return false;
    }
    qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(socket));
    return true;
}

void PrivateSpeechService::Kill() {
    const QString file = dir_.filePath(QStringLiteral("pid"));
    const qint64 pid = PidIn(file);
    if (pid > 0) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        (void)QTest::qWaitFor([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 2000);
    }
    QFile::remove(file);
    QFile::remove(dir_.filePath(QStringLiteral("speechd.sock")));
}
