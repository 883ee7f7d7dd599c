/*
 * Keeps printed lines inside the page margins, moving the printer to the left and top margins and
 * starting a new page past the bottom margin.
 */
#include "modPrinterMargins.h"

#include "globals.h"
#include "platform/print/printer.h"

namespace modPrinterMargins {

namespace {
constexpr int kLeftMargin = 1100;
constexpr int kBottomMargin = 1000;
}  // namespace

void SetMargins() {
    platform::Printer& p = platform::printer();
    p.setCurrentX(p.ScaleLeft() + kLeftMargin);
    if (p.CurrentY() == 0) p.setCurrentY(p.ScaleTop() + platform::kTopMargin);
    if (float(p.CurrentY()) > float(p.ScaleHeight() - kBottomMargin)) {
        p.NewPage();
        p.setCurrentX(p.ScaleLeft() + kLeftMargin);
        p.setCurrentY(p.ScaleTop() + platform::kTopMargin);
        // Keeps gListY in step with the new page's first line.
        gListY = platform::kTopMargin;
    }
}

}  // namespace modPrinterMargins
