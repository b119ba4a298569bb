#pragma once
// The program-wide operations that several windows and subsystems start and several others
// follow: the data-source switch between the live logger and files, and the units and options
// changes. The main window's commands, the function keys and (later) the configuration
// restore call the same operations; whoever must act on a change subscribes with an order, and
// the subscribers run in ascending order, so the sequence of a switch is written down here
// rather than inside a click handler. News for everyone else goes out once, on the message hub,
// after the subscribers.
//
// Owner: the application (src/app) builds one TCoreServices beside TServices and points the
// seams at it; tests build their own. User-interface thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

struct TServices;
class TGlobalVariables;

// What the source switch needs of the device link; installed by the link, empty until then
// (the program then works with files only).
struct TLiveLink {
    std::function<QString()> PortName;   // the chosen port, empty when none
    std::function<bool()> PortOpen;      // the chosen port is open
    std::function<bool()> OpenPort;      // opens the chosen port when closed; false on failure
    std::function<void()> EnterFileMode; // stop logging, the no-data timer, the terminal, the port
    std::function<void()> EnterLiveMode; // install the stream receiver on the port
    std::function<void()> ForgetPort;    // the chosen port would not open: choose none
};

struct TSourceChange {
    bool Live = false;    // the mode the program is now in
    bool Toggled = false; // the user switched; false: set up for the mode it was in
};

// Subscribers in ascending order; a subscriber whose context object has gone is skipped.
template <typename TEvent> class TOrderedSubscribers
{
public:
    void Add(int order, QObject *context, std::function<void(const TEvent &)> subscriber)
    {
        auto at = FEntries.begin();
        while (at != FEntries.end() && at->Order <= order)
            ++at;
        FEntries.insert(at, {order, context, context != nullptr, std::move(subscriber)});
    }
    void Notify(const TEvent &event) const
    {
        // A copy: a subscriber may subscribe or go while the others run.
        const std::vector<TEntry> entries = FEntries;
        for (const TEntry &e : entries) {
            if (e.HasContext && !e.Context)
                continue;
            e.Subscriber(event);
        }
    }

private:
    struct TEntry {
        int Order;
        QPointer<QObject> Context;
        bool HasContext;
        std::function<void(const TEvent &)> Subscriber;
    };
    std::vector<TEntry> FEntries;
};

class TDataSource
{
public:
    // Where each party acts in a switch. The live values are reset first; the main window's
    // items and captions follow; going live empties the loaded runs before the link
    // takes the port; the file status is written before the file desktop is loaded, the port
    // opened after the live desktop.
    enum TOrder : int {
        OrderLiveValues = 5,
        OrderItems = 10,
        OrderRuns = 20,
        OrderLink = 30,
        OrderFileStatus = 35,
        OrderDesktop = 40,
        OrderPort = 50,
        OrderAfterPort = 55,
    };

    explicit TDataSource(TServices &services);

    void SetLink(TLiveLink link);
    bool HasLink() const { return bool(FLink.PortName); }
    QString PortName() const { return FLink.PortName ? FLink.PortName() : QString(); }
    bool PortChosen() const { return !PortName().isEmpty(); }
    bool PortOpen() const { return FLink.PortOpen && FLink.PortOpen(); }
    bool OpenPort() { return FLink.OpenPort && FLink.OpenPort(); }
    void ForgetPort()
    {
        if (FLink.ForgetPort)
            FLink.ForgetPort();
    }
    // The link lets go of the port, whatever the mode (the program's end).
    void StopLive()
    {
        if (FLink.EnterFileMode)
            FLink.EnterFileMode();
    }
    // Tells the party that offers the switch that the link came or went.
    std::function<void()> OnLinkChanged;

    void Subscribe(int order, QObject *context, std::function<void(const TSourceChange &)> s)
    {
        FSubscribers.Add(order, context, std::move(s));
    }

    // With toggle the mode changes (the default desktop of the mode left is saved first);
    // without, the program is set up for the mode it is in. Then the subscribers run, the local
    // reference is forgotten and WM_SOURCECHANGED goes out. Nothing without a data model.
    void Switch(bool toggle);

    // The data model the switch acts on; set by whoever creates the model.
    void SetModel(TGlobalVariables *model) { FModel = model; }

private:
    TServices &FServices;
    TGlobalVariables *FModel = nullptr;
    TLiveLink FLink;
    TOrderedSubscribers<TSourceChange> FSubscribers;
};

enum class TOptionChange { SpeedUnit, DistanceUnit, WideScreen, AutoGenerateBodyAngle };

class TUnitsAndOptions
{
public:
    void Subscribe(int order, QObject *context, std::function<void(const TOptionChange &)> s)
    {
        FSubscribers.Add(order, context, std::move(s));
    }

    // A unit already chosen changes nothing: nothing is written, nobody is told. Otherwise the
    // model takes it and converts the runs it holds to it (a save, an export or a report scan
    // that followed must not read old values in the new unit), the settings take it, the
    // subscribers run, then WM_UNITSCHANGED goes out.
    bool SetSpeedUnit(int unit);
    bool SetDistanceUnit(int unit);
    // Stored for the next start.
    void SetWideScreen(bool on);
    void SetAutoGenerateBodyAngle(bool on);

    // The data model whose units and options change; set by whoever creates the model.
    void SetModel(TGlobalVariables *model) { FModel = model; }

private:
    TGlobalVariables *FModel = nullptr;
    TOrderedSubscribers<TOptionChange> FSubscribers;
};

// The two above, pointed at from TServices while they exist.
struct TCoreServices {
    explicit TCoreServices(TServices &services);
    ~TCoreServices();
    TCoreServices(const TCoreServices &) = delete;
    TCoreServices &operator=(const TCoreServices &) = delete;

    TDataSource Source;
    TUnitsAndOptions Units;

private:
    TServices &FServices;
};
