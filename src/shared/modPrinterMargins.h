#pragma once
// Printer margins: where the next printed line goes, and the page break.

namespace modPrinterMargins {

// Called before each printed line: puts the program's printer on the left
// margin (1100 twips), moves the first line of a document down to the top
// margin (1000 twips) and starts a new page when the line would fall into
// the bottom margin (1000 twips), setting gListY to 1000 there.
void SetMargins();

}  // namespace modPrinterMargins
