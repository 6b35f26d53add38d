#pragma once

#include "controls.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

// A one-line text field.
class TextField : public QLineEdit, public Control {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent) : QLineEdit(parent) {}
    [[nodiscard]] QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }
};

class GroupBox : public QGroupBox, public Control {
    Q_OBJECT
public:
    explicit GroupBox(QWidget* parent) : QGroupBox(parent) {}
};

// Radio buttons with the same parent control form one group: turning one on turns the others off.
class RadioButton : public QRadioButton, public Control {
    Q_OBJECT
public:
    explicit RadioButton(QWidget* parent) : QRadioButton(parent) {}
    [[nodiscard]] bool Value() const { return isChecked(); }
    void SetValue(bool on) { setChecked(on); }
};

// A progress bar; a maximum of 0 makes it indeterminate.
class ProgressBar : public QProgressBar, public Control {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent) : QProgressBar(parent) { setTextVisible(false); }
    [[nodiscard]] int Maximum() const { return maximum(); }
    void SetMaximum(int maximum) { setRange(0, maximum); }
    [[nodiscard]] int Value() const { return value(); }
    void SetValue(int value) { setValue(value); }
};
