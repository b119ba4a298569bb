#pragma once
// The tool bar of the CAN page's configuration tab: "ReScan" and "Delete Settings", and the
// progress shown in its place while the CAN settings are deleted.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TCANConfigTools : public QWidget
{
    Q_OBJECT
public:
    explicit TCANConfigTools(QWidget *parent = nullptr);

    // Tools hidden and a progress bar of `maximum` with `label` shown instead (or back).
    void ShowProgress(const QString &label, int maximum);
    void SetProgress(int position);
    void HideProgress();
    void SetToolsEnabled(bool enabled);

signals:
    void RescanClicked();
    void DeleteClicked();

private:
    QWidget *FTools;
    QPushButton *FRescan;
    QPushButton *FDelete;
    QWidget *FProgressPanel;
    QLabel *FProgressLabel;
    QProgressBar *FProgress;
};

QString CANConfigText(const char *id);
