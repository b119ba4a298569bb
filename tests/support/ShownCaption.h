#pragma once
// A caption as Qt draws it on a button, check box, menu item, tab or group box: "&&" is drawn as
// one "&", a single "&" marks the next character as the access key and is not drawn.
#include <QString>

inline QString ShownCaption(const QString &caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && ++i == caption.size())
            break;
        shown += caption[i];
    }
    return shown;
}
