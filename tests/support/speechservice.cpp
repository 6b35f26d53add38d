/*
 * Runs a speech-dispatcher whose configuration, socket, pid file and logs lie in a temporary
 * folder, playing into a PulseAudio null sink named after this process. Start loads the sink,
 * writes the configuration, launches the daemon and sets SPEECHD_ADDRESS last, so clients must
 * connect after it has returned true. The daemon detaches from its launcher, so Kill and the
 * destructor find it through the pid file. After Kill, Start can be called again and keeps the
 * same sink.
 */
#include "support/speechservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <optional>

namespace {

// Runs a short command; its standard output, or empty when it failed.
std::optional<QByteArray> Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a missing command
    // ends here too.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Gives 0 for a missing, empty or non-numeric file. Callers must signal positive numbers only,
// since kill with pid 0 reaches the caller's own process group.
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
    // SIGTERM lets the daemon end in order; signal 0 sends nothing and only asks whether the
    // process still exists.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0) {
        (void)QTest::qWaitFor([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 2000);
        // Ends a daemon that outlasted the two seconds and removes its pid file and socket.
        Kill();
    }
    if (!module_.isEmpty()) {
        Run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module_});
    }
    // The flag tells a variable that was unset from one that was set but empty.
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
        // pactl prints the index of the loaded module, which the destructor needs to unload it.
        module_ = QString::fromLatin1(module->trimmed());
    }
    const QString config = dir_.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    // The private configuration folder needs the system's module settings, among them
    // espeak-ng.conf. On a second Start the link already exists and the failed call changes
    // nothing.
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
    // A leftover socket file would satisfy the wait below before the new daemon listens.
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
    // The launched process exits once the daemon has detached, so its exit code alone does not
    // show that clients can connect; the socket file is awaited as well.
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
    // SIGKILL leaves the daemon no chance to tidy up, and a stale pid could later belong to
    // another process.
    QFile::remove(file);
    QFile::remove(dir_.filePath(QStringLiteral("speechd.sock")));
}
