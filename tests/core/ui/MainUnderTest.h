#pragma once
// The main window as the application assembles it: its services and core operations, and the
// file routines installed. Other subsystems are left out; a test installs its own stand-ins in
// Services(). Used like a pointer to the window.
#include "core/shell/CoreServices.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainWindow.h"
#include "platform/SettingsStore.h"
#include "seams/Services.h"

#include <QCoreApplication>

#include <memory>

class TMainUnderTest
{
public:
    TMainUnderTest() = default;
    explicit TMainUnderTest(const QString &title, const QStringList &arguments = {})
        : FParts(std::make_unique<TParts>())
    {
        SettingsStore::SetApplicationTitle(title);
        // The test process goes on after the window closes: the window's "end the program"
        // is only counted.
        FParts->Window = std::make_unique<TMain>(FParts->Services, title, arguments,
                                                 [parts = FParts.get()] { ++parts->EndRequests; });
        InstallFileRoutines(FParts->Services, *FParts->Window);
        QCoreApplication::processEvents(); // the deferred part of creation
    }

    TMain *operator->() const { return FParts->Window.get(); }
    TMain &operator*() const { return *FParts->Window; }
    TMain *get() const { return FParts ? FParts->Window.get() : nullptr; }
    TServices &Services() const { return FParts->Services; }
    void reset() { FParts.reset(); }
    // How often closing the window asked for the program to end.
    int EndRequests() const { return FParts->EndRequests; }

private:
    struct TParts {
        int EndRequests = 0;
        TServices Services;
        TCoreServices Core{Services};
        std::unique_ptr<TMain> Window; // goes first
        // The file routines window is one for the process, with no parent, and works on the
        // data model of the main window it was made for: left open, the next test's main
        // window would find it and load into the model freed with this one. It goes while
        // its main window still stands.
        // (Its own destructor is private: the window deletes itself on close.)
        ~TParts() { delete static_cast<QWidget *>(KVO_File_Routines); }
    };
    std::unique_ptr<TParts> FParts;
};

// A component of the main window by its object name.
template <typename T> T *Named(const TMainUnderTest &main, const char *name)
{
    return main->findChild<T *>(QLatin1String(name));
}
