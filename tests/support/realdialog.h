#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

#include <functional>

class QDialog;
struct QMetaObject;

// Answers a real dialog as a person at the screen would. Once a visible top-level dialog of the
// kind (QDialog or a class derived from it) shows, answer runs on it. When none shows before the
// deadline, the test fails, saying which dialog it waited for, and every dialog of the kind is
// rejected, so that the modal run waiting for it ends instead of holding the test.
class AnswerDialog {
public:
    AnswerDialog(const QMetaObject& kind, std::function<void(QDialog&)> answer, QString what,
                 int timeoutMs = 10000);
    AnswerDialog(const AnswerDialog&) = delete;
    AnswerDialog& operator=(const AnswerDialog&) = delete;

    // Whether the dialog showed and was answered.
    [[nodiscard]] bool Answered() const { return answered_; }

private:
    void Poll();

    const QMetaObject& kind_;
    std::function<void(QDialog&)> answer_;
    QString what_;
    int timeoutMs_;
    QDeadlineTimer deadline_;
    QTimer timer_;
    bool answered_ = false;
};
