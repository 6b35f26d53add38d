#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh, empty home folder for one test, with the desktop's user directories inside it, so
// that nothing a test does reaches the real Documents folder. The earlier HOME comes back when
// it goes.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    [[nodiscard]] QString Path() const { return dir_.path(); }
    [[nodiscard]] QString Documents() const { return Path() + QStringLiteral("/Documents"); }
    // The library folder inside Documents (not created here).
    [[nodiscard]] QString Library() const {
        return Documents() + QStringLiteral("/VizovUrez Bookshelf");
    }
    // Writes a file below the home folder, making its folders; returns its full path. A file
    // that cannot be written fails the test.
    QString WriteFile(const QString& relativePath, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
    QByteArray oldConfig_;
};
