#pragma once
// TCOMBufferWarning: the warning that the port's input backlog has reached the buffer-full
// threshold, so live windows are no longer updated. The stream receiver raises it (through the
// device link's BufferFull hook) each time a sample finds the backlog full; it appears only
// when it is not already showing and the user has not ticked "Dont Show this warning again
// this session".
//
// One instance (global `COMBufferWarning`), created with the device link once the main window
// has drawn itself, and living until exit. Modeless and always on top, centred on the screen: the stream goes on
// while it shows.
//
// Its controls are laid out in COMBufferWarning.ui (Qt Designer); the object names there are
// the component names below.
#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;

namespace Ui
{
class COMBufferWarning;
}

class TCOMBufferWarning final : public QDialog
{
    Q_OBJECT
public:
    explicit TCOMBufferWarning(QWidget *parent = nullptr);
    ~TCOMBufferWarning() override;

    // Shows the window unless it is showing or the box is ticked; true when it appeared now.
    bool ShowWarning();
    bool DontShowAgain() const;

    QLabel *Caption_Label = nullptr;
    QLabel *Text_Label = nullptr;
    QCheckBox *DontShow_Check = nullptr;

private:
    std::unique_ptr<Ui::COMBufferWarning> FForm;
};

// The program's warning window; null until the device link has made it.
extern TCOMBufferWarning *COMBufferWarning;
