#include "printing.h"

#include "controls.h"
#include "dialogs.h"

#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <deque>
#include <optional>

namespace {

// A queued answer of the scripted print dialog: the PDF file to print to, or none for a cancel.
std::deque<std::optional<QString>> nextAnswers;
int shownDialogs = 0;

// Letter paper less half an inch on every side leaves exactly the 540 by 720 points the pages
// are laid out for, and the footer's descenders below its baseline at 720 fall in the margin.
QPageLayout standardLayout() {
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                       QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

std::unique_ptr<QPrinter> newPrinter() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(standardLayout());
    return printer;
}

}  // namespace

// ---- Date

Date::Date() : moment_(QDateTime::currentDateTime()) {}

QString Date::ShortTime() const {
    return QLocale::system().toString(moment_.time(), QLocale::ShortFormat);
}

QString Date::ShortDate() const {
    return QLocale::system().toString(moment_.date(), QLocale::ShortFormat);
}

// ---- Graphics

Graphics::Graphics(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)), painter_(std::make_unique<QPainter>()) {
    painter_->begin(printer_.get());
    // The painter starts at the top left of the printable area in device pixels. One unit is
    // made one point; a printable area smaller than the page the text is laid out for shrinks
    // the whole page to fit rather than cutting it off.
    const QRectF area = printer_->pageLayout().paintRect(QPageLayout::Point);
    double scale = printer_->resolution() / 72.0;
    if (area.width() > 0 && area.height() > 0) {
        scale *= std::min({1.0, area.width() / kPageWidth, area.height() / kPageHeight});
    }
    painter_->scale(scale, scale);
}

Graphics::~Graphics() {
    if (painter_->isActive()) {
        painter_->end();
    }
}

QFont Graphics::CurrentFont() const {
    QFont font(font_);
    // Pixels of the painter are points of the page.
    font.setPixelSize(std::max(1, size_));
    font.setBold(bold_);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Graphics::DrawString(const QString& text, double x, double y) {
    painter_->setFont(CurrentFont());
    painter_->setPen(color_);
    painter_->drawText(QPointF(x, y), text);
}

void Graphics::NextPage() {
    printer_->newPage();
}

// ---- The print dialog

std::unique_ptr<Graphics> OpenPrinterDialog() {
    if (Modal::Scripted()) {
        ++shownDialogs;
        if (nextAnswers.empty()) {
            Modal::Unanswered(QStringLiteral("print dialog"));
        }
        const std::optional<QString> answer = nextAnswers.front();
        nextAnswers.pop_front();
        if (!answer) {
            return nullptr;
        }
        auto printer = newPrinter();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(*answer);
        return std::make_unique<Graphics>(std::move(printer));
    }

    auto printer = newPrinter();
    QPrintDialog dialog(printer.get(), nullptr);
    if (dialog.exec() != QDialog::Accepted) {
        return nullptr;
    }
    return std::make_unique<Graphics>(std::move(printer));
}

void PrintDialogs::SetNextOutputFile(const QString& pdfPath) {
    nextAnswers.emplace_back(pdfPath);
}

void PrintDialogs::SetNextCancel() {
    nextAnswers.emplace_back(std::nullopt);
}

int PrintDialogs::ShownCount() {
    return shownDialogs;
}

void PrintDialogs::Clear() {
    nextAnswers.clear();
    shownDialogs = 0;
}

// ---- StyledTextPrinter

StyledTextPrinter::StyledTextPrinter(const TextArea& area, Graphics& graphics, double width)
    : graphics_(graphics) {
    QString text = area.Text();
    // A line end closes the line before it; only one between two lines starts another.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    QStringList paragraphs = text.split(lineEnd);
    if (!paragraphs.isEmpty() && paragraphs.last().isEmpty()) {
        paragraphs.removeLast();
    }

    const QFont font = graphics.CurrentFont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            lines_.push_back({int(paragraphs_.size()), line.lineNumber()});
        }
        layout->endLayout();
        paragraphs_.push_back(std::move(layout));
    }
}

StyledTextPrinter::~StyledTextPrinter() = default;

void StyledTextPrinter::DrawBlock(double x, double y, double height) {
    QPainter& painter = graphics_.Painter();
    painter.setPen(graphics_.ForeColor());
    double used = 0;
    bool first = true;
    while (!IsEOF()) {
        const Line& at = lines_[next_];
        const QTextLine line = paragraphs_[std::size_t(at.paragraph)]->lineAt(at.line);
        if (!first && used + line.height() > height) {
            break;
        }
        line.draw(&painter, QPointF(x, y + used - line.y()));
        used += line.height();
        first = false;
        ++next_;
    }
}
