#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return full;
}
