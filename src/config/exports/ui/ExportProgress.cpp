#include "config/exports/ui/ExportProgress.h"

#include "platform/Translations.h"
#include "platform/widgets/ProgressToolbar.h"

#include <QCoreApplication>

#include <algorithm>

void TExportProgress::DoBegin(QStringView label, qint64 maximum)
{
    FMaximum = std::max<qint64>(maximum, 1);
    FView.ShowToolbar(true);
    FView.SetLabel(TProgressLabel::Title, label.toString());
    FView.SetLabel(TProgressLabel::Detail2, Tr("TMain", "IDS_PLEASEWAIT"));
    FView.SetBar(0, 1000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TExportProgress::DoStep(qint64 position, QStringView detail)
{
    if (!detail.isEmpty())
        FView.SetLabel(TProgressLabel::Detail1, detail.toString());
    FView.SetBar(static_cast<int>(position * 1000 / FMaximum), 1000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TExportProgress::DoEnd()
{
    FView.ShowToolbar(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
