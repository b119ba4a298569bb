#pragma once
// One live value enlarged on an LED-matrix display, for the channel dialogs of the internal
// A/D channels and of the add-on modules: the dialog that creates it writes the value into it
// while it shows, and frees it with itself.
#include <QDialog>

class QAction;
class TLedMatrix;

class TLiveData : public QDialog
{
    Q_OBJECT
public:
    explicit TLiveData(QWidget *parent = nullptr);

    void ShowValue(const QString &text);
    TLedMatrix *Display1 = nullptr;
    QAction *Close_Btn = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
