#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class Window;

// A window's design as the tests hold it, written out from the design tables, and the checks
// that read it side by side with the window that the program made.

// The frame of a window: what its title bar, its boxes and its size show.
struct FrameDesign {
    QString title;
    QSize content;  // the content area, below the menu bar
    bool closeBox = true;
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool resizable = false;

    friend bool operator==(const FrameDesign&, const FrameDesign&) = default;
};

// The frame that the window shows.
[[nodiscard]] FrameDesign FrameOf(const Window& window);
// For QCOMPARE's message.
char* toString(const FrameDesign& frame);

// One row of a window's control table.
struct ControlRow {
    const char* name = "";
    QRect box;                      // in the content area's coordinates
    std::optional<QString> text{};  // text, caption or group title; unset: none checked
    int size = 0;                   // text size; 0: the platform's default, not checked
    bool bold = false;              // checked with the size
    std::optional<QColor> fill{};   // of a rectangle or rounded rectangle
};
Q_DECLARE_METATYPE(ControlRow)

// Adds a column "control" and one data row per control of the table, named by the control.
void AddControlRows(const QList<ControlRow>& table);
// The window's control of that name against its row: its box, its text (shown as plain text when
// it is a label), its text size and weight and its fill.
void CheckControl(const Window& window, const ControlRow& row);
// The window's named controls were made in the table's order, so that each lies above the ones
// before it, and the table names every one of them.
void CheckCreationOrder(const Window& window, const QList<ControlRow>& table);
