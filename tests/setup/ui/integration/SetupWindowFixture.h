#pragma once
// The set-up windows on a whole exchange with the simulated logger: a DX II logger with one
// frequency module logging its first channel, settings that differ from an empty memory, and
// the window hooks of the program attached to the exchange.
#include "../../integration/ExchangeFixture.h"
#include "../../integration/WireBytes.h"

#include "platform/Progress.h"
#include "setup/ui/DAXOIISetup.h"
#include "setup/ui/SetupWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>

// The progress the command layer shows; a test clicks its Abort (Cancel) while it is on screen.
class TShownProgress : public TProgress
{
public:
    bool Shown = false;

protected:
    void DoBegin(QStringView, qint64) override { Shown = true; }
    void DoEnd() override { Shown = false; }
};

class SetupWindowTest : public ExchangeFixture
{
protected:
    SetupWindowTest()
    {
        AttachSetupWindows(
            Host, [this] { return Setup.get(); }, [this] { return &Type; });
        Sim.ApplyPersonality(TSimPersonality::ForFamily(0));
        Sim.Setup().Modules = {TSimModule::Make(17, 1002)};
        SetLogSlot(0, "FQ 1", 1002, 0);
        SetCANMasks(1, 1);
        // Settings that differ from what an empty memory reads as.
        Sim.SetMemory(66, Le32((1u << 0) | (1u << 4) | (1u << 28)));
        Sim.SetMemory(74, Le32(1u << 4));
        Sim.SetMemory(131, QByteArray(1, char(9))); // 2 Hz
        Sim.SetMemory(176, QByteArray(1, char(40)));
        Sim.SetMemory(177, QByteArray(1, char(0))); // external bus
        Sim.SetMemory(89, Le32(0x123));
        Sim.SetStreaming(true);
        MakeSetup();
    }
    ~SetupWindowTest() override
    {
        if (TDAXOSetupBase *window = OpenSetupWindow())
            delete window;
    }

    TDAXOIISetup_Form *Open()
    {
        Setup->ReadSetup(ReadSetupForWindow);
        // The window enables its close item once its events have been served.
        QCoreApplication::processEvents();
        return qobject_cast<TDAXOIISetup_Form *>(OpenSetupWindow());
    }
    template <class T> T *Find(QWidget *window, const char *name)
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void TypeInto(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
    void CloseWith(QWidget *window)
    {
        QAction *close = Find<QAction>(window, "Close_Btn");
        ASSERT_TRUE(close->isEnabled());
        close->trigger();
        QCoreApplication::processEvents();
    }
    QStringList Trace() const
    {
        QStringList out;
        for (const TSimWrite &write : Sim.WriteTrace())
            out << QStringLiteral("%1/%2").arg(write.Address).arg(write.Length);
        return out;
    }
};
