#pragma once

#include "design.h"
#include "errors.h"

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <vector>

class MenuBar;
class MenuItem;
class QAction;

struct WindowDesign {
    enum class Frame { Document, MovableModal };

    QString title;
    QSize size;  // of the content area
    Frame frame = Frame::Document;
    bool closeBox = true;
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool resizable = false;
    bool visible = true;  // creating the window shows it
};

// A top-level window made from a fixed design. Windows are made only through their class's
// accessor (WindowAccessor), which keeps one window of each class: a closed window is gone, and
// the next use of the accessor creates a fresh one.
class Window : public QMainWindow {
    Q_OBJECT
public:
    Window();
    ~Window() override;

    // Construction steps of a window class, run by the accessor in this order, then the Open
    // events of the controls and of the window.
    virtual void Layout() = 0;
    virtual void CreateControls() = 0;
    virtual void AddMenuHandlers() {}
    virtual void Event_Open() {}
    virtual void Event_Close() {}

    void Show();
    void Hide();
    void Close();
    // Shows the window modally and returns once it has been closed or hidden.
    void ShowModal();

    [[nodiscard]] int Left() const;
    [[nodiscard]] int Top() const;
    void SetLeft(int left);
    void SetTop(int top);
    [[nodiscard]] bool IsClosed() const { return closed_; }
    [[nodiscard]] QWidget* content() const { return content_; }

    // The bar the window shows; without one of its own, the application's.
    void SetMenuBar(MenuBar* bar) { menuBar_ = bar; }
    [[nodiscard]] MenuBar* OwnMenuBar() const { return menuBar_; }
    [[nodiscard]] MenuBar* ShownMenuBar() const;
    void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
    // Runs the window's handler of the item; false when it has none.
    bool RunMenuHandler(const QString& itemName, bool* result) const;
    // Chooses an item of the shown menu bar as a person would; false when there is no such item.
    bool ChooseMenuItem(const QString& itemName);
    [[nodiscard]] QAction* MenuAction(const QString& itemName) const;

    // True while a window runs modally: its modality is set and it is shown.
    static bool ModalRunning();

    // The open windows, from the back to the front.
    static const std::vector<Window*>& OpenWindows();
    static Window* FrontWindow();
    template <class W>
    static W* Find() {
        for (Window* window : OpenWindows()) {
            if (auto* found = dynamic_cast<W*>(window)) {
                return found;
            }
        }
        return nullptr;
    }

    // The control of that name, as its class; a missing control is a missing object.
    template <class C>
    C& Control(const char* name) const {
        auto* control = content_->findChild<C*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        if (!control) {
            throw MissingObjectError(name);
        }
        return *control;
    }

    void Construct();
    // Deletes every open window, as the application ends.
    static void DeleteOpenWindows();

signals:
    void closed();
    void hidden();

protected:
    void ApplyDesign(const WindowDesign& design);
    void CreateDesignControls(const WindowDesignControls& controls);

    // The item of that name at any depth of the shown menu bar, as its kind; a missing item, or
    // one of another kind, is a missing object.
    template <class Item = MenuItem>
    Item& MenuItemNamed(const char* name) const {
        auto* item = dynamic_cast<Item*>(FindMenuItem(name));
        if (!item) {
            throw MissingObjectError(name);
        }
        return *item;
    }

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] MenuItem* FindMenuItem(const char* name) const;
    void BuildMenus();
    void PlaceFirstFocus();
    void EnableMenus();
    static void EnableMenusOfOpenWindows();
    void BringToFront();
    void DropHandlers();

    QWidget* content_;
    MenuBar* menuBar_ = nullptr;
    WindowDesign design_;
    QHash<QString, std::function<bool()>> menuHandlers_;
    std::vector<QWidget*> controls_;  // in creation order
    bool closed_ = false;
};

// The accessor of a window class: the open window of the class, shown or hidden, or a new one
// created from its design.
template <class W>
W& WindowAccessor() {
    if (W* window = Window::Find<W>()) {
        return *window;
    }
    auto* window = new W();
    window->Construct();
    return *window;
}
