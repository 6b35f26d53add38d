#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QTextLayout;
class TextArea;

// A moment, with its texts in the system's short formats.
class Date {
public:
    // The current moment.
    Date();
    [[nodiscard]] QString ShortTime() const;
    [[nodiscard]] QString ShortDate() const;

private:
    QDateTime moment_;
};

// The drawing context of a print job's pages. Lengths are points: the page is 540 wide and 720
// high, whatever the printer, paper or page setup, and (0, 0) is its top left corner. The job
// ends when the context goes.
class Graphics {
public:
    explicit Graphics(std::unique_ptr<QPrinter> printer);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    static constexpr int kPageWidth = 540;
    static constexpr int kPageHeight = 720;

    // Settings for what is drawn next.
    [[nodiscard]] QString TextFont() const { return font_; }
    void SetTextFont(const QString& family) { font_ = family; }
    [[nodiscard]] int TextSize() const { return size_; }
    void SetTextSize(int points) { size_ = points; }
    [[nodiscard]] QColor ForeColor() const { return color_; }
    void SetForeColor(const QColor& color) { color_ = color; }
    [[nodiscard]] bool Bold() const { return bold_; }
    void SetBold(bool on) { bold_ = on; }

    // One line of text, not wrapped, with its baseline at y.
    void DrawString(const QString& text, double x, double y);
    // Ends the current page and begins a new one.
    void NextPage();

    // The font of the current settings, sized in points.
    [[nodiscard]] QFont CurrentFont() const;
    [[nodiscard]] QPainter& Painter() { return *painter_; }

private:
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString font_;
    int size_ = 12;
    QColor color_{0, 0, 0};
    bool bold_ = false;
};

// Shows the print dialog, with no page setup and no parent window; the page context of the
// chosen printer, or none when the user cancels.
std::unique_ptr<Graphics> OpenPrinterDialog();

// The answers of the print dialog in scripted mode (tests), taken in the order they were queued.
namespace PrintDialogs {
// The next print dialog is answered with "print to this PDF file".
void SetNextOutputFile(const QString& pdfPath);
// The next print dialog is cancelled.
void SetNextCancel();
// How many print dialogs have been answered from the queue.
[[nodiscard]] int ShownCount();
void Clear();
}  // namespace PrintDialogs

// Lays out a text area's current text to a width, in the page context's settings at the moment
// it is made, and draws it block by block; each block takes as many whole lines as fit, so no
// line is split, lost or drawn twice across a page break.
class StyledTextPrinter {
public:
    StyledTextPrinter(const TextArea& area, Graphics& graphics, double width);
    ~StyledTextPrinter();
    StyledTextPrinter(const StyledTextPrinter&) = delete;
    StyledTextPrinter& operator=(const StyledTextPrinter&) = delete;

    // Draws on the current page, from (x, y) downwards, the lines that fit into the height, and
    // moves past them. A block always takes at least one line, so a caller that loops until the
    // end always gets there.
    void DrawBlock(double x, double y, double height);
    // True when no text remains to be drawn. (Not EOF, which the C library takes as a macro.)
    [[nodiscard]] bool IsEOF() const { return next_ >= lines_.size(); }

private:
    struct Line {
        int paragraph;
        int line;
    };

    Graphics& graphics_;
    std::vector<std::unique_ptr<QTextLayout>> paragraphs_;
    std::vector<Line> lines_;
    std::size_t next_ = 0;
};
