#pragma once
// Stored texts (names, events, notes) set into lines the program composes in
// English. A text written right to left would otherwise take the blanks,
// commas and digits beside it into its own run and scramble the line: such a
// text goes between Unicode isolates (FSI ... PDI), which keep it in its own
// direction without moving anything around it. Screen and paper lay them out
// alike, since both draw through QTextLayout.

#include <QString>

class QTextEdit;
class QVariant;

namespace platform {

// The text as it goes into a composed line: between isolates where it holds
// anything that runs right to left or changes direction; as it is otherwise,
// since a text that runs left to right cannot move the parts of the line.
QString isolated(const QString& text);
// A field that may be Null: Null goes in as an empty text.
QString isolated(const QVariant& field);

// A composed line for a place that takes its direction from its first letter
// (a chart's labels, a tip) and may not be told it: a line that holds
// anything right to left starts with a left-to-right mark, so an isolated
// text at its start does not turn it.
QString leftToRightLine(const QString& line);

// A text box that shows composed lines lays each out left to right, as the
// lists and the printer do: left to itself it would take the direction of
// the first letter, even one inside isolates.
void showComposedLines(QTextEdit* box);

}  // namespace platform
