#pragma once

#include <QString>

#include <memory>
#include <vector>

// A menu item of a menu bar. An item is found by its name, never by its text; the text "-" makes
// a separator. A menu is an item with children, and a menu bar is the item whose children are the
// menus.
class MenuItem {
public:
    enum class Kind {
        Ordinary,
        ApplicationMenu,  // shown in the application menu where the platform has one
        Quit,             // carried out by the platform: quits the application
    };

    explicit MenuItem(Kind kind = Kind::Ordinary) : kind_(kind) {}
    virtual ~MenuItem() = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    [[nodiscard]] QString Text() const { return text_; }
    void SetText(const QString& text) { text_ = text; }
    // In the notation "Cmd+P"; the platform's own modifier stands for Cmd.
    [[nodiscard]] QString KeyboardShortcut() const { return shortcut_; }
    void SetKeyboardShortcut(const QString& shortcut) { shortcut_ = shortcut; }
    [[nodiscard]] bool AutoEnable() const { return autoEnable_; }
    void SetAutoEnable(bool on) { autoEnable_ = on; }
    [[nodiscard]] bool IsSeparator() const { return text_ == QLatin1String("-"); }

    void Append(std::unique_ptr<MenuItem> item);
    [[nodiscard]] int Count() const { return int(children_.size()); }
    [[nodiscard]] MenuItem* Item(int index) const;
    // The direct child of that name, or null.
    [[nodiscard]] MenuItem* Child(const QString& name) const;
    // The item of that name at any depth below this one, or null.
    [[nodiscard]] MenuItem* Find(const QString& name) const;

private:
    Kind kind_;
    QString name_;
    QString text_;
    QString shortcut_;
    bool autoEnable_ = true;
    std::vector<std::unique_ptr<MenuItem>> children_;
};

class AppleMenuItem : public MenuItem {
public:
    AppleMenuItem() : MenuItem(Kind::ApplicationMenu) {}
};

class QuitMenuItem : public MenuItem {
public:
    QuitMenuItem() : MenuItem(Kind::Quit) {}
};

class MenuBar : public MenuItem {};

// Makes an item of the given kind with its name, automatic enabling, text and shortcut.
template <class Item>
std::unique_ptr<MenuItem> NewMenuItem(const QString& name, const QString& text,
                                      const QString& shortcut = {}) {
    auto item = std::make_unique<Item>();
    item->SetName(name);
    item->SetAutoEnable(true);
    item->SetText(text);
    if (!item->IsSeparator()) {
        item->SetKeyboardShortcut(shortcut);
    }
    return item;
}
