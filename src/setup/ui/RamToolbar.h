#pragma once
// The logging page's RAM tool bar of the DX II and Lite windows: "Clear RAM" erases the
// logger's internal RAM by command, "Download" reads it and decodes its records into the main
// run, then opens the file routines' save panel so the user stores it as a logged-data file.
#include <QObject>

class QAction;
class QToolBar;
class TDAXOSetupBase;
class TDAXOType;
class TLoggerSetup;

class TRamToolbar : public QObject
{
    Q_OBJECT
public:
    // Puts the tool bar at the top of the window's logging page.
    TRamToolbar(TDAXOSetupBase &window, TLoggerSetup &setup, TDAXOType &type);

    QToolBar *Bar() const { return FBar; }
    // tag 0: the user's click (asks first); tag 1: the channel masks changed while the RAM
    // holds data (offers a download first; when that download fails the RAM is kept).
    void ClearRam(int tag);
    enum class TDownload {
        Saved,         // the run was decoded and the save panel opened
        NothingLogged, // the RAM holds no complete record: there is no sample to keep
        Failed,        // the RAM may hold samples that did not reach the save panel
    };
    TDownload Download();

private:
    void Step(const QString &text);
    // An abort ends the whole exchange: the window closes as by its own item, and that close
    // writes nothing. Inside a close already under way the item does nothing; that close ends
    // the exchange itself.
    void CloseAborted();

    TDAXOSetupBase &FWindow;
    TLoggerSetup &FSetup;
    TDAXOType &FType;
    QToolBar *FBar;
};
