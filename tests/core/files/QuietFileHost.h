#pragma once
// The file routines' host for tests that load and save through preset names: no dialog ever
// answers (a chosen name is empty, a typed text is cancelled) and progress goes nowhere.
#include "core/files/FileRoutines.h"
#include "platform/Progress.h"

#include <optional>

class TQuietFileHost : public TFileRoutinesHost
{
public:
    QString ChooseOpenFile(const QString &, int &) override { return {}; }
    QString ChooseSaveFile(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> InputText(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    TProgress &Progress() override { return Null; }
    TNullProgress Null;
};
