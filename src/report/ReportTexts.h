#pragma once
// The report generator's translated texts (form "TRepGen") and the row-label classes. Rows are
// classified by their label in the current language, so every label the engine writes comes
// from here.
#include <QString>

#include <string_view>

QString ReportText(std::string_view id);
// A caption the program wrote itself in some language (a column's default caption, a preset
// test's name kept in a test file) in the interface language; any other text as it is.
// `prefix` narrows the entries looked at ("IDS_CT_" for the column captions, "" for all).
QString ReportCaptionInLanguage(const QString &caption, std::string_view prefix);

// Summary rows are known by the texts written into them ("Avg=", "StDv=" and their
// translations). The rows keep the language that wrote them when the interface language changes,
// so every language's texts are recognised.
enum class TSummaryKind { None, Average, Deviation };
TSummaryKind SummaryKindOf(const QString &cellText);
inline bool IsSummaryText(const QString &cellText)
{
    return SummaryKindOf(cellText) != TSummaryKind::None;
}

enum class TLabelClass { None, Start, Line, End, Reset };

// The class of a label text in the current language.
TLabelClass ClassifyLabel(const QString &label);
inline bool IsKnownLabel(TLabelClass c)
{
    return c == TLabelClass::Start || c == TLabelClass::Line || c == TLabelClass::End;
}
// Start labels and "Start Line": the label contains the text of "Start".
bool LabelContainsStart(const QString &label);
