#pragma once
// The main window's texts in the interface language (table "TMain").
#include <QString>

#include <optional>

QString MainText(const char *id);

// The caption of the main window's item of that object name in the interface language; none
// for items whose caption follows their state (source, button text, beta release).
std::optional<QString> MainItemCaption(const QString &objectName);
