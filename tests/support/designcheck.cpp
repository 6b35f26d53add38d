/*
 * Reads the frame and controls of a live window and compares them with the design a test has
 * written down. FrameOf gathers the frame into a value that QCOMPARE can compare and, through
 * toString, print. AddControlRows turns a control table into data rows, and CheckControl then
 * checks one row per run of the test function. CheckCreationOrder compares the whole table with
 * the window's direct children.
 */
#include "support/designcheck.h"

#include "platform/controls.h"
#include "platform/formcontrols.h"
#include "platform/window.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QtTest>

namespace {

QStringList NamedControls(const Window& window) {
    QStringList names;
    // children() holds direct children in the order they were added; raising or lowering a widget
    // changes that order. Children that are no widgets or have no name are left out.
    for (QObject* child : window.content()->children()) {
        if (child->isWidgetType() && !child->objectName().isEmpty()) {
            names << child->objectName();
        }
    }
    return names;
}

// The text a control shows, whatever its kind; empty when it shows none.
std::optional<QString> TextOf(const QWidget& control) {
    if (const auto* label = qobject_cast<const Label*>(&control)) {
        return label->Text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
        return group->title();
    }
    if (const auto* area = qobject_cast<const TextArea*>(&control)) {
        return area->Text();
    }
    if (const auto* field = qobject_cast<const TextField*>(&control)) {
        return field->Text();
    }
    return std::nullopt;
}

}  // namespace

FrameDesign FrameOf(const Window& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    // A window whose minimum and maximum sizes are equal cannot be resized by the user.
    return {.title = window.windowTitle(),
            .content = window.content()->size(),
            .closeBox = flags.testFlag(Qt::WindowCloseButtonHint),
            .minimizeBox = flags.testFlag(Qt::WindowMinimizeButtonHint),
            .maximizeBox = flags.testFlag(Qt::WindowMaximizeButtonHint),
            .resizable = window.minimumSize() != window.maximumSize()};
}

char* toString(const FrameDesign& frame) {
    auto box = [](bool on, const char* name) {
        return QString::fromLatin1(on ? "" : "no ") + QLatin1String(name);
    };
    const QString text =
        QStringLiteral("\"%1\", %2 by %3, %4, %5, %6, %7")
            .arg(frame.title)
            .arg(frame.content.width())
            .arg(frame.content.height())
            .arg(box(frame.closeBox, "close box"), box(frame.minimizeBox, "minimize box"),
                 box(frame.maximizeBox, "maximize box"),
                 frame.resizable ? QStringLiteral("resizable") : QStringLiteral("fixed size"));
    // QTest frees the string with delete[], which matches qstrdup.
    return qstrdup(text.toUtf8().constData());
}

void AddControlRows(const QList<ControlRow>& table) {
    QTest::addColumn<ControlRow>("control");
    for (const ControlRow& row : table) {
        // The control's name is also the row's tag, so a failure names the control.
        QTest::newRow(row.name) << row;
    }
}

void CheckControl(const Window& window, const ControlRow& row) {
    const QWidget* control = window.content()->findChild<QWidget*>(QLatin1String(row.name));
    // On failure the QTest macros return from this function only; the calling test goes on unless
    // it asks QTest::currentTestFailed().
    QVERIFY2(control, row.name);
    // findChild also reaches controls nested in others, whose own position is relative to their
    // parent, so it is mapped to the content area first.
    QCOMPARE(QRect(control->mapTo(window.content(), QPoint(0, 0)), control->size()), row.box);
    if (const auto* label = qobject_cast<const Label*>(control)) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // An empty string in the row is still compared; only an unset one skips the check.
    if (row.text) {
        const std::optional<QString> text = TextOf(*control);
        QVERIFY2(text, qPrintable(QStringLiteral("%1 shows no text").arg(row.name)));
        QCOMPARE(*text, *row.text);
    }
    if (row.size > 0) {
        // pixelSize() is -1 for a font set in points, so such a control fails here.
        QCOMPARE(control->font().pixelSize(), row.size);
        QCOMPARE(control->font().bold(), row.bold);
    }
    if (row.fill) {
        const auto* face = qobject_cast<const Rectangle*>(control);
        QVERIFY2(face, qPrintable(QStringLiteral("%1 has no fill").arg(row.name)));
        QCOMPARE(face->FillColor(), *row.fill);
    }
}

void CheckCreationOrder(const Window& window, const QList<ControlRow>& table) {
    QStringList designed;
    for (const ControlRow& row : table) {
        designed << QString::fromLatin1(row.name);
    }
    // Later children lie above earlier ones: the creation order is the stacking order.
    QCOMPARE(NamedControls(window), designed);
}
