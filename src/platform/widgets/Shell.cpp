/*
 * TShell's one non-pure default: links go to QDesktopServices.
 */
#include "platform/widgets/Shell.h"

#include <QDesktopServices>
#include <QUrl>

bool TShell::OpenUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
