#pragma once
// The main window's texts in the interface language (table "TMain").
#include <QString>

QString MainText(const char *id);
