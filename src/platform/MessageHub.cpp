/*
 * Turns the program's numeric window messages into Qt signals on one shared hub. Send emits the
 * generic signal and then the typed one, and Post defers a Send through the event loop.
 */
#include "platform/MessageHub.h"

#include <QMetaObject>

TMessageHub &TMessageHub::Instance()
{
    // A function-local static, made on the first call and kept until exit.
    static TMessageHub hub;
    return hub;
}

void TMessageHub::Send(quint32 message, qintptr wParam, qintptr lParam)
{
    // The generic signal comes first and fires for every message, even one with no typed signal
    // below.
    emit Message(message, wParam, lParam);
    switch (message) {
    case WM_PORTSTATECHANGED:
        emit PortStateChanged();
        break;
    case WM_NEWSAMPLE:
        emit NewSample();
        break;
    case WM_NOCOMMS:
        emit NoComms();
        break;
    case WM_CHANNELSCHANGED:
        emit ChannelsChanged();
        break;
    case WM_UNITSCHANGED:
        emit UnitsChanged();
        break;
    case WM_MATHSCHANNELADDED:
        emit MathsChannelAdded();
        break;
    case WM_REPGENVALUES:
        emit RepGenValues();
        break;
    case WM_SOURCECHANGED:
        emit SourceChanged();
        break;
    case WM_LANGUAGECHANGED:
        // wParam carries the language number, narrowed to int for the signal.
        emit LanguageChanged(static_cast<int>(wParam));
        break;
    case WM_REWINDFILE:
        emit RewindFile();
        break;
    case WM_REPCOLUMNMOVED:
        emit RepColumnMoved(wParam, lParam);
        break;
    case WM_PLAYSOUNDNOTE:
        emit PlaySoundNote(wParam, lParam);
        break;
    default:
        break; // the window-to-itself messages travel only as Message
    }
}

void TMessageHub::Post(quint32 message, qintptr wParam, qintptr lParam)
{
    // The lambda copies the message and both parameters, so the values stay intact until the
    // queued Send runs.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { Send(message, wParam, lParam); },
        Qt::QueuedConnection);
}
