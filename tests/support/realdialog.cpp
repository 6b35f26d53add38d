#include "realdialog.h"

#include <QApplication>
#include <QDialog>
#include <QtTest>

AnswerDialog::AnswerDialog(const QMetaObject& kind, std::function<void(QDialog&)> answer,
                           QString what, int timeoutMs)
    : kind_(kind),
      answer_(std::move(answer)),
      what_(std::move(what)),
      timeoutMs_(timeoutMs),
      deadline_(timeoutMs) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
}

void AnswerDialog::Poll() {
    // The list of top-level widgets, rather than the active modal widget: which window is
    // active depends on the window system and on how busy the machine is.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (widget->isVisible() && kind_.cast(widget)) {
            timer_.stop();
            answered_ = true;
            answer_(*static_cast<QDialog*>(widget));
            return;
        }
    }
    if (!deadline_.hasExpired()) {
        return;
    }
    timer_.stop();
    const QString message =
        QStringLiteral("%1 did not show within %2 ms").arg(what_).arg(timeoutMs_);
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    for (QWidget* widget : widgets) {
        if (kind_.cast(widget)) {
            static_cast<QDialog*>(widget)->reject();
        }
    }
}
