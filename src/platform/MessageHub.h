#pragma once
// The program's own window messages, carried as Qt signals.
//
// Logic that has news for the windows (a new live sample, a changed channel set, a new language)
// calls TMessageHub::Instance().Send(...) instead of sending a message to a window handle; windows
// connect to the generic Message signal or to the typed one they care about. Everything runs on
// the user-interface thread: Send delivers at once (direct connections), Post delivers from the
// event loop, as a posted window message would.
#include <QObject>

inline constexpr quint32 WM_APP = 0x8000;

enum TWindowMessage : quint32 {
    WM_PORTSTATECHANGED = WM_APP + 1, // the serial port was opened or closed
    WM_NEWSAMPLE = WM_APP + 2,        // a new live sample is in the live-values object
    WM_NOCOMMS = WM_APP + 3,          // no stream data for two seconds (repeated)
    WM_AFTERSHOW = WM_APP + 4,        // work after a window is shown
    WM_CHANNELSCHANGED = WM_APP + 5,  // the logger's channel set is known or changed
    WM_UNITSCHANGED = WM_APP + 6,     // units of measurement or test settings changed
    WM_MATHSCHANNELADDED = WM_APP + 7,
    WM_REPGENVALUES = WM_APP + 8,  // the report generator processed a sample
    WM_SOURCECHANGED = WM_APP + 9, // live logger <-> file
    WM_LINKTOOLBAR = WM_APP + 10,
    WM_AFTERCREATE = WM_APP + 12,
    WM_LANGUAGECHANGED = WM_APP + 13, // wParam = language 1..4
    WM_REWINDFILE = WM_APP + 14,
    WM_REPCOLUMNMOVED = WM_APP + 15,
    WM_REPOSITION = WM_APP + 16,
    WM_PLAYSOUNDNOTE = WM_APP + 17,
};

class TMessageHub : public QObject
{
    Q_OBJECT
public:
    explicit TMessageHub(QObject *parent = nullptr) : QObject(parent) {}

    // The program's hub (created on first use, lives until exit).
    static TMessageHub &Instance();

    // Delivers now: Message, then the typed signal of `message` when it has one.
    void Send(quint32 message, qintptr wParam = 0, qintptr lParam = 0);
    // Delivers from the event loop, after what is already queued.
    void Post(quint32 message, qintptr wParam = 0, qintptr lParam = 0);

signals:
    void Message(quint32 message, qintptr wParam, qintptr lParam);

    void PortStateChanged();
    void NewSample();
    void NoComms();
    void ChannelsChanged();
    void UnitsChanged();
    void MathsChannelAdded();
    void RepGenValues();
    void SourceChanged();
    void LanguageChanged(int language);
    void RewindFile();
    void RepColumnMoved(qintptr wParam, qintptr lParam);
    void PlaySoundNote(qintptr wParam, qintptr lParam);
};
