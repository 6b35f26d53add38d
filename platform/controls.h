#pragma once

#include "design.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <vector>

class ListBoxModel;

// What every control of a design shares: its Open event, raised once as its window opens.
class Control {
public:
    virtual ~Control() = default;
    std::function<void()> Open;
    // Handlers call into their window; a window that is going drops them first, since Qt
    // still sends events (focus changes) while it takes the window apart.
    virtual void DropHandlers() { Open = nullptr; }
};

class Label : public QLabel, public Control {
    Q_OBJECT
public:
    explicit Label(QWidget* parent);
    [[nodiscard]] QString Text() const { return text_; }
    void SetText(const QString& text);
    [[nodiscard]] QColor TextColor() const;
    void SetTextColor(const QColor& color);

signals:
    void textChanged(const QString& text);

private:
    QString text_;  // as given: its line ends may be carriage returns, which Qt does not break at
};

// A filled, framed box that only draws.
class Rectangle : public QWidget, public Control {
    Q_OBJECT
public:
    explicit Rectangle(QWidget* parent);
    [[nodiscard]] QColor FillColor() const { return fill_; }
    void SetFillColor(const QColor& color);
    void SetBorder(const QColor& color, int width);
    void SetCornerOvals(QSize ovals);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_ = kWhite;
    QColor border_ = kBlack;
    int borderWidth_ = 1;
    QSize corner_;  // empty for square corners
};

class RoundRectangle : public Rectangle {
    Q_OBJECT
public:
    explicit RoundRectangle(QWidget* parent);
};

// An undrawn press area. A press that MouseDown claims (returns true) has its release delivered
// here too, wherever the pointer then is.
class Canvas : public QWidget, public Control {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent);
    // Assistive technology sees a press area as a button that it can press, and a named control
    // that lies under a press area as a button that presses the area there.
    static void InstallAccessibility();
    std::function<bool(int x, int y)> MouseDown;
    std::function<void(int x, int y)> MouseUp;
    void DropHandlers() override;
    // A press and its release at a point of the area, as a pointer click there.
    void Press(QPoint at);
    // The press area that takes a pointer click at the centre of `control`, or null.
    static Canvas* PressAreaOver(const QWidget& control);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PressAt(QPoint at);
    void ReleaseAt(QPoint at);

    bool claimed_ = false;
};

class PushButton : public QPushButton, public Control {
    Q_OBJECT
public:
    explicit PushButton(QWidget* parent);
    std::function<void()> Action;
    void DropHandlers() override;
    [[nodiscard]] QString Caption() const { return text(); }
    [[nodiscard]] bool IsDefault() const { return default_; }
    [[nodiscard]] bool IsCancel() const { return cancel_; }
    void SetDefault(bool on);
    void SetCancel(bool on) { cancel_ = on; }

private:
    bool default_ = false;
    bool cancel_ = false;
};

// A one-column list whose cells are plain text. Rows are numbered from 0; -1 is no row.
class ListBox : public QListView, public Control {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent);
    ~ListBox() override;

    // Returns true to take the click away from the list; false lets the list select the row.
    std::function<bool(int row, int column, int x, int y)> CellClick;
    void DropHandlers() override;

    void DeleteAllRows();
    // Replaces every row at once; no row is selected afterwards.
    void SetRows(QStringList rows);
    // Puts the rows into another order at once: `order` holds each row number once, in the new
    // order. No row is selected afterwards.
    void ReorderRows(const std::vector<qsizetype>& order);
    [[nodiscard]] QStringList Rows() const;
    void AddRow(const QString& text);
    void RemoveRow(int row);
    [[nodiscard]] int ListCount() const;
    // The cell's text; empty for a cell that does not exist. Valid until the cell changes.
    [[nodiscard]] const QString& Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    [[nodiscard]] int ListIndex() const;
    void SetListIndex(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ListBoxModel* model_;
};

// A multi-line plain-text area. Its text comes back with the line ends it was given.
class TextArea : public QPlainTextEdit, public Control {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent);
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    void DropHandlers() override;

    [[nodiscard]] QString Text() const;
    void SetText(const QString& text);
    [[nodiscard]] QColor BackColor() const;
    void SetBackColor(const QColor& color);
    void SetTextColor(const QColor& color);
    // Whether a selection disappears while the area does not have the focus.
    void SetHideSelection(bool hide);
    void Refresh();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void ApplySelectionColors();
    // The raw text of the document with each paragraph break's own line end.
    [[nodiscard]] QString JoinedWithOwnLineEnds(const QString& raw) const;
    // The paragraph breaks that begin the blocks after firstBlock, up to lastBlock, take the
    // usual line end instead of one copied from the block they were made in.
    void UseUsualLineEnd(int firstBlock, int lastBlock);

    // The line end the text mostly uses; a paragraph break that was typed or pasted gets it.
    QString lineEnd_ = QStringLiteral("\n");
    // Whether some block keeps a line end of its own, different from lineEnd_, for the break
    // before it.
    bool ownLineEnds_ = false;
    bool hideSelection_ = false;
};

// Makes the font a design asks for: "System" is the platform's system font, sizes are points
// drawn as pixels, and a missing size keeps the platform default of the kind.
QFont DesignFont(const QFont& base, const QString& family, int size, bool bold);
