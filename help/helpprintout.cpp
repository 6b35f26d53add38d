#include "helpprintout.h"

#include "help.h"

#include "platform/printing.h"

namespace {

const QColor kBodyColor{0, 0, 0};

void drawFooter(Graphics& g, int pageNumber, const QString& stamp) {
    g.SetTextFont("Arial");
    g.SetBold(false);
    // On the page's bottom edge: the baseline, with the descenders in the margin below.
    g.DrawString("page " + QString::number(pageNumber), 40, Graphics::kPageHeight);
    g.DrawString(stamp, 100, Graphics::kPageHeight);
}

}  // namespace

void PrintHelpText() {
    // The moment the command was chosen, not the one the dialog was answered.
    const Date now;
    const QString stamp = now.ShortTime() + ", " + now.ShortDate();
    int pageNumber = 1;

    if (std::unique_ptr<Graphics> g = OpenPrinterDialog()) {
        g->SetTextFont("Courier");
        g->SetTextSize(10);
        g->SetForeColor(kBodyColor);
        g->SetBold(true);

        StyledTextPrinter stp(Help().TextArea1(), *g, Graphics::kPageWidth - 48);
        while (!stp.IsEOF()) {
            stp.DrawBlock(36, 36, Graphics::kPageHeight - 48);
            if (!stp.IsEOF()) {
                drawFooter(*g, pageNumber, stamp);
                g->SetTextFont("Courier");
                g->SetBold(true);
                pageNumber += 1;
                g->NextPage();
            }
        }
        drawFooter(*g, pageNumber, stamp);
    }

    Help().Close();
}
