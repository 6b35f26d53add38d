#pragma once

#include "platform/menus.h"

// The application's menu bar, shown by every window without a bar of its own.
class MenuBar1 : public MenuBar {
public:
    MenuBar1();
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled5();

private:
    void AppendTo(const QString& menuName, std::unique_ptr<MenuItem> item);
};

// The help window's menu bar: only the File and Edit menus.
class MenuBar2 : public MenuBar {
public:
    MenuBar2();
    void Untitled0();
    void Untitled1();
};

// The single instances, made on first use and kept until ReleaseMenuBars.
class MenuBar1& MenuBar1();
class MenuBar2& MenuBar2();
[[nodiscard]] bool MenuBar2Made();
void ReleaseMenuBar1();
void ReleaseMenuBar2();
