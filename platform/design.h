#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// A window's design is fixed data: a table of control designs in creation order. Lengths are in
// points, which this platform draws as pixels, so a design keeps the proportions it was made for.

enum class ControlKind {
    Label,
    Rectangle,
    RoundRectangle,
    Canvas,
    PushButton,
    ListBox,
    TextArea,
    TextField,
    GroupBox,
    RadioButton,
    ProgressBar,
};

enum class Align { Default, Left, Centre, Right };

// Focus a control takes: none, by the Tab key only, or by Tab and by click.
enum class Focus { Default, Never, Tab };

struct ControlDesign {
    ControlKind kind = ControlKind::Label;
    const char* name = "";
    QRect box{};              // left, top, width, height in window coordinates
    const char* parent = "";  // the control it belongs to; boxes stay in window coordinates
    QString text{};           // text or caption
    QString font{};           // "System" is the platform's system font; empty is the default
    int size = 0;             // text size in points; 0 is the platform's default for the kind
    bool bold = false;
    Align align = Align::Default;
    bool multiline = false;
    std::optional<QColor> textColor{};
    std::optional<QColor> fill{};    // fill or back colour
    std::optional<QColor> border{};  // border colour of a rectangle
    int borderWidth = 1;
    QSize corner{16, 16};  // corner ovals of a rounded rectangle
    Focus focus = Focus::Default;
    bool isDefault = false;  // push button pressed by Return
    bool isCancel = false;   // push button pressed by Escape
    bool value = false;      // radio button on
    bool readOnly = false;
    int maximum = 100;  // progress bar
    // The label whose text is this control's accessible name, for an undrawn press area that
    // a screen reader would otherwise announce without a name.
    const char* namedBy = "";
};

using WindowDesignControls = std::vector<ControlDesign>;

inline const QColor kWhite{255, 255, 255};
inline const QColor kBlack{0, 0, 0};

// A copy of a base design under its own name and box, with its parent control and text.
inline ControlDesign Placed(ControlDesign base, const char* name, QRect box,
                            const char* parent = "", const QString& text = {}) {
    base.name = name;
    base.box = box;
    base.parent = parent;
    base.text = text;
    return base;
}

// The design with its accessible name taken from a label's text.
inline ControlDesign NamedBy(ControlDesign design, const char* label) {
    design.namedBy = label;
    return design;
}

// A drawn button is three controls: a white rounded face with a black border, a bold centred
// caption on it, and an undrawn press area on top that never takes the focus.
inline const ControlDesign kButtonFace{
    .kind = ControlKind::RoundRectangle, .fill = kWhite, .border = kBlack, .corner = {16, 16}};
inline ControlDesign ButtonCaption(int size) {
    return {.kind = ControlKind::Label,
            .font = "System",
            .size = size,
            .bold = true,
            .align = Align::Centre,
            .textColor = kBlack};
}
inline const ControlDesign kPressArea{.kind = ControlKind::Canvas, .focus = Focus::Never};
