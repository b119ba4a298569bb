#pragma once
// The set-up windows with the rest of the program around them: the data model, a shell that
// records the addresses it is asked to open, and the services the file routines window is
// made with, so a RAM download lands in the main run and the report's mail link is seen.
#include "../../../config/exports/ui/FakeShell.h"
#include "SetupWindowFixture.h"

#include "setup/ui/ChannelGrid.h"

#include "core/model/GlobalVariables.h"
#include "core/ui/FileRoutinesWindow.h"
#include "seams/Services.h"
#include "setup/ui/HealthResults.h"

class PlacedSetupWindowTest : public SetupWindowTest
{
protected:
    PlacedSetupWindowTest()
    {
        TGlobalVariablesSetup model;
        model.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(model);
        AttachSetupWindows(
            Host, [this] { return Setup.get(); }, [this] { return &Type; },
            TSetupWindowPlace{&Shell, &Services});
        MakeSetup();
    }
    ~PlacedSetupWindowTest() override
    {
        delete TResults_Form::Current();
        CloseFileRoutines();
        if (TDAXOSetupBase *window = OpenSetupWindow())
            delete window;
        AttachSetupWindows(
            Host, [] { return nullptr; }, [] { return nullptr; });
        DestroyGlobalVariables();
    }

    static void CloseFileRoutines()
    {
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The logger's firmware text as its identity block holds it.
    void SetFirmwareText(const QByteArray &text)
    {
        Sim.SetMemory(0, QByteArray(1, char(0x01)) + text.leftJustified(24, '\0', true));
    }

    TFakeShell Shell;
    TServices Services;
};
