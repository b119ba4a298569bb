#pragma once
// The program's notifier: message boxes over the active window, titled with the application
// name. Installed by the start-up; tests keep the logging default or a recording one.
#include "platform/Notifier.h"

class TMessageBoxNotifier : public TNotifier
{
public:
    void ShowError(const QString &text) override;
    void ShowWarning(const QString &text) override;
    void ShowInfo(const QString &text) override;
    TAnswer Ask(const QString &text, TQuestionButtons buttons, TAnswer defaultAnswer) override;
};
