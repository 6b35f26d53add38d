#include "controls.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <array>
#include <vector>

QFont DesignFont(const QFont& base, const QString& family, int size, bool bold) {
    QFont font = base;
    if (!family.isEmpty() && family != QLatin1String("System")) {
        font.setFamily(family);
    }
    if (size > 0) {
        font.setPixelSize(size);
    }
    font.setBold(bold);
    return font;
}

// Handlers are called through a copy: a handler may close its window, which drops the handlers
// of every control while this one is still running.

// ---- Label

Label::Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void Label::SetText(const QString& text) {
    text_ = text;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setText(shown);
    emit textChanged(text);
}

QColor Label::TextColor() const {
    return palette().color(QPalette::WindowText);
}

void Label::SetTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

// ---- Rectangle and RoundRectangle

Rectangle::Rectangle(QWidget* parent) : QWidget(parent) {}

void Rectangle::SetFillColor(const QColor& color) {
    fill_ = color;
    update();
}

void Rectangle::SetBorder(const QColor& color, int width) {
    border_ = color;
    borderWidth_ = width;
    update();
}

void Rectangle::SetCornerOvals(QSize ovals) {
    corner_ = ovals;
    update();
}

void Rectangle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, !corner_.isEmpty());
    const qreal inset = borderWidth_ / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setBrush(fill_);
    if (borderWidth_ > 0) {
        painter.setPen(QPen(border_, borderWidth_));
    } else {
        painter.setPen(Qt::NoPen);
    }
    if (corner_.isEmpty()) {
        painter.drawRect(box);
    } else {
        painter.drawRoundedRect(box, corner_.width() / 2.0, corner_.height() / 2.0);
    }
}

RoundRectangle::RoundRectangle(QWidget* parent) : Rectangle(parent) {
    SetCornerOvals({16, 16});
}

// ---- Canvas

namespace {

// Presses come in queued, as a click would: the accessibility call that asks for one returns
// at once, even when the press opens a modal window.
void pressLater(Canvas* area, QPoint at) {
    QMetaObject::invokeMethod(
        area, [area, at] { area->Press(at); }, Qt::QueuedConnection);
}

// A press area: a button whose Press action is a click at its centre.
class PressAreaAccessible : public QAccessibleWidget {
public:
    explicit PressAreaAccessible(Canvas* area) : QAccessibleWidget(area, QAccessible::Button) {}

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << pressAction();
    }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            auto* area = static_cast<Canvas*>(widget());
            pressLater(area, area->rect().center());
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// A named control that lies under a press area (a built-in story row under the area of both
// rows) is reached by the pointer only through that area: it is a button whose Press action is
// a click on the area at the control's centre.
class UnderPressAreaAccessible : public QAccessibleWidget {
public:
    explicit UnderPressAreaAccessible(QWidget* control) : QAccessibleWidget(control) {}

    QAccessible::Role role() const override {
        return pressable() ? QAccessible::Button : QAccessibleWidget::role();
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable()) {
            names << pressAction();
        }
        return names;
    }

    void doAction(const QString& action) override {
        Canvas* area = Canvas::PressAreaOver(*widget());
        if (action == pressAction() && area && pressable()) {
            pressLater(area,
                       area->mapFrom(widget()->parentWidget(), widget()->geometry().center()));
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // Its name and the press area over it are given after it is made, so both are asked for
    // each time.
    bool pressable() const {
        return !widget()->accessibleName().isEmpty() && Canvas::PressAreaOver(*widget());
    }
};

}  // namespace

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::DropHandlers() {
    Control::DropHandlers();
    MouseDown = nullptr;
    MouseUp = nullptr;
}

void Canvas::InstallAccessibility() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    QAccessible::installFactory(
        [](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String("Canvas") && object->isWidgetType()) {
                return new PressAreaAccessible(static_cast<Canvas*>(object));
            }
            if (className == QLatin1String("Rectangle") && object->isWidgetType()) {
                return new UnderPressAreaAccessible(static_cast<QWidget*>(object));
            }
            return nullptr;
        });
}

Canvas* Canvas::PressAreaOver(const QWidget& control) {
    QWidget* parent = control.parentWidget();
    if (!parent || !control.isVisible()) {
        return nullptr;
    }
    auto* area = qobject_cast<Canvas*>(parent->childAt(control.geometry().center()));
    return area && area != &control ? area : nullptr;
}

void Canvas::Press(QPoint at) {
    PressAt(at);
    ReleaseAt(at);
}

void Canvas::PressAt(QPoint at) {
    const auto mouseDown = MouseDown;
    claimed_ = mouseDown && mouseDown(at.x(), at.y());
}

void Canvas::ReleaseAt(QPoint at) {
    if (!claimed_) {
        return;
    }
    claimed_ = false;
    if (MouseUp) {
        const auto mouseUp = MouseUp;
        mouseUp(at.x(), at.y());
    }
}

void Canvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    PressAt(event->position().toPoint());
    event->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    ReleaseAt(event->position().toPoint());
}

// The focus ring is an outline only: a filled one would tint what shows through the area, and
// the built-in story rows would look faintly chosen.
void Canvas::paintEvent(QPaintEvent*) {
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void Canvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void Canvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// ---- PushButton

PushButton::PushButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (Action) {
            const auto action = Action;
            action();
        }
    });
}

void PushButton::DropHandlers() {
    Control::DropHandlers();
    Action = nullptr;
}

void PushButton::SetDefault(bool on) {
    default_ = on;
    setDefault(on);
}

// ---- ListBox

class ListBoxModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows.size())) {
            return {};
        }
        return rows.at(index.row());
    }

    // Cell writes come in bursts; the view is told once.
    void cellsChanged() {
        if (refreshPending_) {
            return;
        }
        refreshPending_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshPending_ = false;
            if (!rows.empty()) {
                emit dataChanged(index(0), index(int(rows.size()) - 1), {Qt::DisplayRole});
            }
        });
    }

    // One reset, however many rows: the view lays them out once, and assistive technology hears
    // of one change rather than of every row.
    void replace(QStringList texts) {
        beginResetModel();
        rows = std::move(texts);
        endResetModel();
    }

    void append(const QString& text) {
        const int row = int(rows.size());
        beginInsertRows({}, row, row);
        rows.push_back(text);
        endInsertRows();
    }

    void remove(int row) {
        beginRemoveRows({}, row, row);
        rows.removeAt(row);
        endRemoveRows();
    }

    QStringList rows;

private:
    bool refreshPending_ = false;
};

namespace {

// Draws a cell's text with a grid line below it.
class GridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(200, 200, 200));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

}  // namespace

ListBox::ListBox(QWidget* parent) : QListView(parent), model_(new ListBoxModel(this)) {
    setModel(model_);
    setItemDelegate(new GridLineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

ListBox::~ListBox() = default;

void ListBox::DropHandlers() {
    Control::DropHandlers();
    CellClick = nullptr;
}

void ListBox::DeleteAllRows() {
    SetRows({});
}

void ListBox::SetRows(QStringList rows) {
    model_->replace(std::move(rows));
    selectionModel()->clear();
}

void ListBox::ReorderRows(const std::vector<qsizetype>& order) {
    if (qsizetype(order.size()) != model_->rows.size()) {
        return;
    }
    // Moved rather than copied: the texts themselves are not touched, however many rows.
    QStringList rows;
    rows.reserve(qsizetype(order.size()));
    for (const qsizetype row : order) {
        rows.append(std::move(model_->rows[row]));
    }
    SetRows(std::move(rows));
}

QStringList ListBox::Rows() const {
    return model_->rows;
}

void ListBox::AddRow(const QString& text) {
    model_->append(text);
}

void ListBox::RemoveRow(int row) {
    if (row < 0 || row >= ListCount()) {
        return;
    }
    model_->remove(row);
}

int ListBox::ListCount() const {
    return int(model_->rows.size());
}

const QString& ListBox::Cell(int row, int column) const {
    static const QString none;
    if (column != 0 || row < 0 || row >= ListCount()) {
        return none;
    }
    return model_->rows.at(row);
}

void ListBox::SetCell(int row, int column, const QString& text) {
    if (column != 0 || row < 0 || row >= ListCount()) {
        return;
    }
    model_->rows[row] = text;
    model_->cellsChanged();
}

int ListBox::ListIndex() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ListBox::SetListIndex(int row) {
    if (row < 0 || row >= ListCount()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->select(model_->index(row), QItemSelectionModel::ClearAndSelect);
    setCurrentIndex(model_->index(row));
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid() && event->button() == Qt::LeftButton && CellClick) {
        const auto cellClick = CellClick;
        if (cellClick(index.row(), 0, at.x(), at.y())) {
            event->accept();
            return;
        }
    }
    QListView::mousePressEvent(event);
}

// ---- TextArea

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

namespace {

// A block whose break before it ended in something other than the text's usual line end keeps
// that ending in its format, which is part of the document: edits and undo carry it along with
// the break. A block that is split keeps the break before it, and a break that is deleted goes
// with the block it began.
constexpr int kLineEndProperty = QTextFormat::UserProperty + 1;

// What the document takes as a paragraph break as it reads a plain text: "\n", "\r\n", "\r",
// the paragraph separator and the two frame marks.
constexpr std::array<QStringView, 6> kBreaks = {u"\n",     u"\r\n",   u"\r",
                                                u"\u2029", u"\uFDD0", u"\uFDD1"};

// The first three are the line ends of text files.
constexpr int kLineEnds = 3;

// The break that begins at the position, as an index into kBreaks, or -1.
int breakAt(const QString& text, qsizetype at) {
    switch (text[at].unicode()) {
        case u'\n':
            return 0;
        case u'\r':
            return at + 1 < text.size() && text[at + 1] == u'\n' ? 1 : 2;
        case QChar::ParagraphSeparator:
            return 3;
        case 0xFDD0:
            return 4;
        case 0xFDD1:
            return 5;
        default:
            return -1;
    }
}

}  // namespace

QString TextArea::Text() const {
    // The raw text keeps non-breaking spaces; only the paragraph separators become line ends.
    QString text = document()->toRawText();
    if (ownLineEnds_) {
        return JoinedWithOwnLineEnds(text);
    }
    if (lineEnd_.size() == 1) {
        text.replace(QChar::ParagraphSeparator, lineEnd_.front());
        return text;
    }
    // Built in one pass: replacing one character by two in place is slow on a large book.
    QString joined;
    joined.reserve(text.size() + text.count(QChar::ParagraphSeparator) * (lineEnd_.size() - 1));
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QChar::ParagraphSeparator); at >= 0;
         at = text.indexOf(QChar::ParagraphSeparator, from)) {
        joined.append(QStringView(text).sliced(from, at - from));
        joined.append(lineEnd_);
        from = at + 1;
    }
    joined.append(QStringView(text).sliced(from));
    return joined;
}

QString TextArea::JoinedWithOwnLineEnds(const QString& raw) const {
    QString joined;
    joined.reserve(raw.size() + raw.count(QChar::ParagraphSeparator));
    qsizetype from = 0;
    for (QTextBlock block = document()->begin().next(); block.isValid(); block = block.next()) {
        const qsizetype at = block.position() - 1;
        joined.append(QStringView(raw).sliced(from, at - from));
        const QVariant own = block.blockFormat().property(kLineEndProperty);
        joined.append(own.isValid() ? own.toString() : lineEnd_);
        from = at + 1;
    }
    joined.append(QStringView(raw).sliced(from));
    return joined;
}

void TextArea::SetText(const QString& text) {
    // Every break in order, and the line end used most: the first met of those used as often.
    std::vector<quint8> breaks;
    std::array<qsizetype, kBreaks.size()> count{};
    std::array<qsizetype, kBreaks.size()> first{};
    for (qsizetype at = 0; at < text.size(); ++at) {
        const int kind = breakAt(text, at);
        if (kind < 0) {
            continue;
        }
        if (count[kind]++ == 0) {
            first[kind] = qsizetype(breaks.size());
        }
        breaks.push_back(quint8(kind));
        at += kBreaks[kind].size() - 1;
    }
    // Only the three line ends of text files are candidates: the separator and the frame marks
    // are characters that happen to break a paragraph, and typing Enter never means them.
    int usual = -1;
    for (int kind = 0; kind < kLineEnds; ++kind) {
        if (count[kind] > 0 && (usual < 0 || count[kind] > count[usual] ||
                                (count[kind] == count[usual] && first[kind] < first[usual]))) {
            usual = kind;
        }
    }
    usual = std::max(usual, 0);  // "\n" for a text without a line end
    lineEnd_ = kBreaks[usual].toString();
    ownLineEnds_ = count[usual] < qsizetype(breaks.size());

    setPlainText(text);
    if (!ownLineEnds_) {
        return;
    }
    // Part of loading the text, not an edit that Undo takes back.
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    // One change for the layout to follow, rather than one for each block.
    cursor.beginEditBlock();
    QTextBlock block = document()->begin();
    for (const quint8 kind : breaks) {
        block = block.next();
        if (kind != usual) {
            QTextBlockFormat format = block.blockFormat();
            format.setProperty(kLineEndProperty, kBreaks[kind].toString());
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
    }
    cursor.endEditBlock();
    document()->setUndoRedoEnabled(undo);
}

QColor TextArea::BackColor() const {
    return palette().color(QPalette::Base);
}

void TextArea::SetBackColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TextArea::SetTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
    ApplySelectionColors();
}

void TextArea::SetHideSelection(bool hide) {
    hideSelection_ = hide;
    if (!hide) {
        const QPalette standard = QApplication::palette(this);
        QPalette p = palette();
        p.setBrush(QPalette::Inactive, QPalette::Highlight,
                   standard.brush(QPalette::Inactive, QPalette::Highlight));
        p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                   standard.brush(QPalette::Inactive, QPalette::HighlightedText));
        setPalette(p);
    }
    ApplySelectionColors();
}

// Without the focus the text draws its selection in the inactive colours: see-through
// highlight, unchanged text.
void TextArea::ApplySelectionColors() {
    if (!hideSelection_) {
        return;
    }
    QPalette p = palette();
    p.setBrush(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Inactive, QPalette::Text));
    setPalette(p);
}

void TextArea::Refresh() {
    viewport()->repaint();
}

void TextArea::DropHandlers() {
    Control::DropHandlers();
    GotFocus = nullptr;
    LostFocus = nullptr;
}

void TextArea::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    if (GotFocus) {
        const auto gotFocus = GotFocus;
        gotFocus();
    }
}

void TextArea::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (LostFocus) {
        const auto lostFocus = LostFocus;
        lostFocus();
    }
}

void TextArea::keyPressEvent(QKeyEvent* event) {
    const bool lineBreak = event->matches(QKeySequence::InsertParagraphSeparator) ||
                           event->matches(QKeySequence::InsertLineSeparator);
    if (!lineBreak || isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Shift+Enter would put a line separator (U+2028) into the text, which no text file reads
    // as a line end: it breaks the line as Enter does.
    const int firstBlock = document()->findBlock(textCursor().selectionStart()).blockNumber();
    QKeyEvent enter(event->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                    event->isAutoRepeat(), event->count());
    QPlainTextEdit::keyPressEvent(&enter);
    event->setAccepted(enter.isAccepted());
    UseUsualLineEnd(firstBlock, textCursor().blockNumber());
}

void TextArea::insertFromMimeData(const QMimeData* source) {
    const int firstBlock = document()->findBlock(textCursor().selectionStart()).blockNumber();
    QPlainTextEdit::insertFromMimeData(source);
    UseUsualLineEnd(firstBlock, textCursor().blockNumber());
}

void TextArea::UseUsualLineEnd(int firstBlock, int lastBlock) {
    if (!ownLineEnds_ || lastBlock <= firstBlock) {
        return;
    }
    QTextCursor cursor(document());
    bool editing = false;
    QTextBlock block = document()->findBlockByNumber(firstBlock);
    for (int number = firstBlock + 1; number <= lastBlock; ++number) {
        block = block.next();
        QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(kLineEndProperty)) {
            continue;
        }
        // One step with the typing or pasting for Undo.
        if (!editing) {
            cursor.joinPreviousEditBlock();
            editing = true;
        }
        format.clearProperty(kLineEndProperty);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    if (editing) {
        cursor.endEditBlock();
    }
}
