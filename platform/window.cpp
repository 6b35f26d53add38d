#include "window.h"

#include "application.h"
#include "controls.h"
#include "formcontrols.h"
#include "menus.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>

#include <algorithm>

namespace {

std::vector<Window*>& openWindows() {
    static std::vector<Window*> windows;
    return windows;
}

Qt::Alignment alignmentOf(Align align) {
    switch (align) {
        case Align::Left:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case Align::Centre:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case Align::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case Align::Default:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString qtShortcut(const QString& shortcut) {
    QString keys = shortcut;
    keys.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"));
    return keys;
}

void applyFocus(QWidget* widget, Focus focus, Qt::FocusPolicy standard) {
    switch (focus) {
        case Focus::Never:
            widget->setFocusPolicy(Qt::NoFocus);
            break;
        case Focus::Tab:
            widget->setFocusPolicy(Qt::TabFocus);
            break;
        case Focus::Default:
            widget->setFocusPolicy(standard);
            break;
    }
}

// What the makers of one design's controls share: the content area they are made in, and the
// groups that the radio buttons of one parent control form.
struct ControlMaking {
    QWidget* content;
    QHash<QString, QButtonGroup*> radioGroups;
};

// A maker builds one kind of control from its design with the settings of its kind; what every
// control shares (name, box, font, stacking) is given afterwards.
using ControlMaker = QWidget* (*)(const ControlDesign&, ControlMaking&);

QWidget* makeLabel(const ControlDesign& d, ControlMaking& making) {
    auto* label = new Label(making.content);
    label->SetText(d.text);
    label->SetTextColor(d.textColor.value_or(kBlack));
    label->setWordWrap(d.multiline);
    // A text of several lines starts at the top; one line stands in the middle of its box.
    const Qt::Alignment align = alignmentOf(d.align);
    label->setAlignment(d.multiline ? (align & Qt::AlignHorizontal_Mask) | Qt::AlignTop : align);
    return label;
}

void styleBox(Rectangle& box, const ControlDesign& d) {
    box.SetFillColor(d.fill.value_or(kWhite));
    box.SetBorder(d.border.value_or(kBlack), d.borderWidth);
}

QWidget* makeRectangle(const ControlDesign& d, ControlMaking& making) {
    auto* box = new Rectangle(making.content);
    styleBox(*box, d);
    return box;
}

QWidget* makeRoundRectangle(const ControlDesign& d, ControlMaking& making) {
    auto* box = new RoundRectangle(making.content);
    styleBox(*box, d);
    box->SetCornerOvals(d.corner);
    return box;
}

QWidget* makeCanvas(const ControlDesign& d, ControlMaking& making) {
    auto* canvas = new Canvas(making.content);
    canvas->setAccessibleName(d.text);
    applyFocus(canvas, d.focus, Qt::NoFocus);
    return canvas;
}

QWidget* makePushButton(const ControlDesign& d, ControlMaking& making) {
    auto* button = new PushButton(making.content);
    button->setText(d.text);
    button->SetDefault(d.isDefault);
    button->SetCancel(d.isCancel);
    applyFocus(button, d.focus, Qt::StrongFocus);
    return button;
}

QWidget* makeListBox(const ControlDesign& d, ControlMaking& making) {
    auto* list = new ListBox(making.content);
    applyFocus(list, d.focus, Qt::StrongFocus);
    return list;
}

QWidget* makeTextArea(const ControlDesign& d, ControlMaking& making) {
    auto* area = new TextArea(making.content);
    // An area lays its text out as it takes it, and again for each change of its font or width:
    // given them first, it does so once for them.
    area->setFont(DesignFont(area->font(), d.font, d.size, d.bold));
    area->setGeometry(d.box);
    area->SetText(d.text);
    area->SetTextColor(d.textColor.value_or(kBlack));
    area->SetBackColor(d.fill.value_or(kWhite));
    area->setReadOnly(d.readOnly);
    applyFocus(area, d.focus, Qt::StrongFocus);
    return area;
}

QWidget* makeTextField(const ControlDesign& d, ControlMaking& making) {
    auto* field = new TextField(making.content);
    field->SetText(d.text);
    field->setAlignment(alignmentOf(d.align));
    QPalette p = field->palette();
    p.setColor(QPalette::Text, d.textColor.value_or(kBlack));
    p.setColor(QPalette::Base, d.fill.value_or(kWhite));
    field->setPalette(p);
    applyFocus(field, d.focus, Qt::StrongFocus);
    return field;
}

QWidget* makeGroupBox(const ControlDesign& d, ControlMaking& making) {
    auto* group = new GroupBox(making.content);
    group->setTitle(d.text);
    return group;
}

QWidget* makeRadioButton(const ControlDesign& d, ControlMaking& making) {
    auto* radio = new RadioButton(making.content);
    radio->setText(d.text);
    QButtonGroup*& group = making.radioGroups[QLatin1String(d.parent)];
    if (!group) {
        group = new QButtonGroup(making.content);
        group->setExclusive(true);
    }
    group->addButton(radio);
    radio->SetValue(d.value);
    applyFocus(radio, d.focus, Qt::StrongFocus);
    return radio;
}

QWidget* makeProgressBar(const ControlDesign& d, ControlMaking& making) {
    auto* bar = new ProgressBar(making.content);
    bar->SetMaximum(d.maximum);
    bar->SetValue(0);
    return bar;
}

ControlMaker makerOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return makeLabel;
        case ControlKind::Rectangle:
            return makeRectangle;
        case ControlKind::RoundRectangle:
            return makeRoundRectangle;
        case ControlKind::Canvas:
            return makeCanvas;
        case ControlKind::PushButton:
            return makePushButton;
        case ControlKind::ListBox:
            return makeListBox;
        case ControlKind::TextArea:
            return makeTextArea;
        case ControlKind::TextField:
            return makeTextField;
        case ControlKind::GroupBox:
            return makeGroupBox;
        case ControlKind::RadioButton:
            return makeRadioButton;
        case ControlKind::ProgressBar:
            return makeProgressBar;
    }
    Q_UNREACHABLE();
    return nullptr;
}

}  // namespace

Window::Window() : content_(new QWidget(this)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCentralWidget(content_);
    openWindows().push_back(this);
}

Window::~Window() {
    auto& windows = openWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void Window::Construct() {
    Layout();
    CreateControls();
    AddMenuHandlers();
    BuildMenus();
    // Shown first, so that a message the Open event shows stands in front of its window.
    if (design_.visible) {
        Show();
    }
    for (QWidget* widget : controls_) {
        if (auto* control = dynamic_cast<::Control*>(widget); control && control->Open) {
            control->Open();
        }
    }
    Event_Open();
}

void Window::ApplyDesign(const WindowDesign& design) {
    design_ = design;
    setWindowTitle(design.title);
    content_->setFixedSize(design.size);
    Qt::WindowFlags flags =
        design.frame == WindowDesign::Frame::MovableModal ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (design.closeBox) {
        flags |= Qt::WindowCloseButtonHint;
    }
    if (design.minimizeBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (design.maximizeBox) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
    // A movable modal window blocks the others from the moment it shows; modality set on a
    // window already shown would wait for its next showing.
    if (design.frame == WindowDesign::Frame::MovableModal) {
        setWindowModality(Qt::ApplicationModal);
    }
    if (!design.resizable) {
        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
}

void Window::CreateDesignControls(const WindowDesignControls& designs) {
    // Before any control exists: an accessible object, once made, is kept.
    Canvas::InstallAccessibility();
    ControlMaking making{content_, {}};
    for (const ControlDesign& d : designs) {
        QWidget* widget = makerOf(d.kind)(d, making);
        widget->setObjectName(QLatin1String(d.name));
        widget->setProperty("designParent", QLatin1String(d.parent));
        widget->setGeometry(d.box);
        widget->setFont(DesignFont(widget->font(), d.font, d.size, d.bold));
        widget->show();
        widget->raise();
        controls_.push_back(widget);
    }
    for (const ControlDesign& d : designs) {
        if (*d.namedBy == '\0') {
            continue;
        }
        auto* named = content_->findChild<QWidget*>(QLatin1String(d.name));
        auto* label = content_->findChild<Label*>(QLatin1String(d.namedBy));
        if (named && label) {
            named->setAccessibleName(label->Text());
            connect(label, &Label::textChanged, named, &QWidget::setAccessibleName);
        }
    }
}

MenuBar* Window::ShownMenuBar() const {
    if (menuBar_) {
        return menuBar_;
    }
    Application* app = Application::instance();
    return app ? app->menuBar() : nullptr;
}

MenuItem* Window::FindMenuItem(const char* name) const {
    MenuBar* bar = ShownMenuBar();
    return bar ? bar->Find(QLatin1String(name)) : nullptr;
}

void Window::BuildMenus() {
    MenuBar* bar = ShownMenuBar();
    if (!bar) {
        return;
    }
    QMenuBar* shown = menuBar();
    shown->clear();
    for (int m = 0; m < bar->Count(); ++m) {
        MenuItem* menu = bar->Item(m);
        QMenu* qmenu = shown->addMenu(menu->Text());
        qmenu->setObjectName(menu->Name());
        qmenu->menuAction()->setObjectName(menu->Name());
        for (int i = 0; i < menu->Count(); ++i) {
            MenuItem* item = menu->Item(i);
            QAction* action =
                item->IsSeparator() ? qmenu->addSeparator() : qmenu->addAction(item->Text());
            action->setObjectName(item->Name());
            if (item->IsSeparator()) {
                continue;
            }
            action->setShortcut(QKeySequence(qtShortcut(item->KeyboardShortcut())));
            action->setShortcutContext(Qt::WindowShortcut);
            const QString name = item->Name();
            connect(action, &QAction::triggered, this, [this, name] {
                if (Application* app = Application::instance()) {
                    app->DispatchMenu(this, name);
                }
            });
        }
    }
    EnableMenus();
}

// The commands that the program carries out (they have a handler) are inert while a window
// runs modally, as automatic enabling has them on the desktop the program was made for: what
// they open would sit blocked behind the modal run. The quit item and the editing items, which
// the platform carries out, keep working.
void Window::EnableMenus() {
    QWidget* bar = QMainWindow::menuWidget();
    if (!bar) {
        return;
    }
    const bool modal = ModalRunning();
    const Application* app = Application::instance();
    for (QAction* action : bar->findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (action->isSeparator() || action->menu() || name.isEmpty()) {
            continue;
        }
        const bool command = menuHandlers_.contains(name) || (app && app->HasMenuHandler(name));
        action->setEnabled(!(modal && command));
    }
}

void Window::EnableMenusOfOpenWindows() {
    for (Window* window : openWindows()) {
        window->EnableMenus();
    }
}

bool Window::ModalRunning() {
    const auto& windows = openWindows();
    return std::any_of(windows.begin(), windows.end(), [](const Window* window) {
        return !window->closed_ && window->isModal() && window->isVisible();
    });
}

void Window::AddMenuHandler(const QString& itemName, std::function<bool()> handler) {
    menuHandlers_.insert(itemName, std::move(handler));
}

bool Window::RunMenuHandler(const QString& itemName, bool* result) const {
    const auto found = menuHandlers_.constFind(itemName);
    if (found == menuHandlers_.constEnd()) {
        return false;
    }
    // Through a copy: a handler may close its window, which drops the window's handlers while
    // this one is still running.
    const std::function<bool()> handler = *found;
    *result = handler();
    return true;
}

QAction* Window::MenuAction(const QString& itemName) const {
    if (!QMainWindow::menuWidget()) {
        return nullptr;
    }
    for (QAction* action : QMainWindow::menuWidget()->findChildren<QAction*>(itemName)) {
        return action;
    }
    return nullptr;
}

bool Window::ChooseMenuItem(const QString& itemName) {
    QAction* action = MenuAction(itemName);
    if (!action || action->isSeparator() || action->menu()) {
        return false;
    }
    action->trigger();
    return true;
}

void Window::Show() {
    if (closed_) {
        return;
    }
    PlaceFirstFocus();
    show();
    BringToFront();
    raise();
    activateWindow();
}

void Window::Hide() {
    hide();
}

void Window::Close() {
    close();
}

void Window::ShowModal() {
    if (closed_) {
        return;
    }
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &Window::closed, &loop, &QEventLoop::quit);
    connect(this, &Window::hidden, &loop, &QEventLoop::quit);
    Show();
    if (!closed_ && isVisible()) {
        loop.exec();
    }
}

// Left to itself, Qt gives a window that has no focus yet the first control of its Tab order,
// even one that lies outside the content area where nobody sees it take the typing. The first
// focus goes to the first control of the Tab order that lies in sight, or, when there is none,
// to no control.
void Window::PlaceFirstFocus() {
    if (focusWidget()) {
        return;
    }
    const QRect sight = content_->rect();
    for (QWidget* widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if (!content_->isAncestorOf(widget) || !(widget->focusPolicy() & Qt::TabFocus) ||
            !widget->isEnabled() || !widget->isVisibleTo(this)) {
            continue;
        }
        const QRect box(widget->mapTo(content_, QPoint(0, 0)), widget->size());
        if (sight.intersects(box)) {
            widget->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    content_->setFocus(Qt::ActiveWindowFocusReason);
}

int Window::Left() const {
    return pos().x();
}

int Window::Top() const {
    return pos().y();
}

void Window::SetLeft(int left) {
    move(left, pos().y());
}

void Window::SetTop(int top) {
    move(pos().x(), top);
}

void Window::DropHandlers() {
    for (QWidget* widget : controls_) {
        if (auto* control = dynamic_cast<::Control*>(widget)) {
            control->DropHandlers();
        }
    }
    menuHandlers_.clear();
}

void Window::DeleteOpenWindows() {
    // Copy first: each window leaves the list as it goes.
    const std::vector<Window*> windows = openWindows();
    for (Window* window : windows) {
        window->DropHandlers();
        delete window;
    }
}

const std::vector<Window*>& Window::OpenWindows() {
    return openWindows();
}

Window* Window::FrontWindow() {
    const auto& windows = openWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isVisible()) {
            return *it;
        }
    }
    return nullptr;
}

void Window::BringToFront() {
    auto& windows = openWindows();
    auto it = std::find(windows.begin(), windows.end(), this);
    if (it != windows.end()) {
        windows.erase(it);
        windows.push_back(this);
    }
}

void Window::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    closed_ = true;
    auto& windows = openWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    EnableMenusOfOpenWindows();
    Event_Close();
    DropHandlers();
    event->accept();
    emit closed();
    // The handler that closed the window may still be running; the object goes afterwards.
    deleteLater();
}

void Window::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool isEscape = event->key() == Qt::Key_Escape;
    if (isReturn || isEscape) {
        for (auto* button : content_->findChildren<PushButton*>()) {
            if (button->isVisible() && button->isEnabled() &&
                (isReturn ? button->IsDefault() : button->IsCancel())) {
                button->click();
                return;
            }
        }
    }
    QMainWindow::keyPressEvent(event);
}

void Window::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        BringToFront();
    }
    QMainWindow::changeEvent(event);
}

void Window::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    EnableMenusOfOpenWindows();
}

void Window::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    EnableMenusOfOpenWindows();
    if (!event->spontaneous()) {
        emit hidden();
    }
}
