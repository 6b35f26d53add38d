/*
 * Builds a home in a temporary folder, points HOME and XDG_CONFIG_HOME at it, and restores both on
 * destruction. The user-dirs.dirs file places Documents under $HOME, so lookups of the standard
 * folder stay inside too.
 */
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtGlobal>

TestHome::TestHome() : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    const QString config = Path() + QStringLiteral("/.config");
    QDir().mkpath(config);
    QDir().mkpath(Documents());
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly)) {
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    }
    qputenv("HOME", Path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
}

TestHome::~TestHome() {
    qputenv("HOME", oldHome_);
    // A null array means the variable was not set before, so it is removed rather than left empty.
    if (oldConfig_.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
}

QString TestHome::WriteFile(const QString& relativePath, const QByteArray& bytes) const {
    const QString full = Path() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    // A test that went on without its file would test something else than it says.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        QTest::qFail(
            qPrintable(QStringLiteral("cannot write %1: %2").arg(full, file.errorString())),
            __FILE__, __LINE__);
    }
    // qFail records the failure and returns, so the caller gets the path even then.
    return full;
}
