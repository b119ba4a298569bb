#pragma once
// The report generator's translated texts (form "TRepGen") and the row-label classes. Rows are
// classified by their label in the current language, so every label the engine writes comes
// from here.
#include <QString>

#include <string_view>

QString ReportText(std::string_view id);

enum class TLabelClass { None, Start, Line, End, Reset };

// The class of a label text in the current language.
TLabelClass ClassifyLabel(const QString &label);
inline bool IsKnownLabel(TLabelClass c)
{
    return c == TLabelClass::Start || c == TLabelClass::Line || c == TLabelClass::End;
}
// Start labels and "Start Line": the label contains the text of "Start".
bool LabelContainsStart(const QString &label);
