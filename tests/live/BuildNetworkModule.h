#pragma once
// The relay's tests and benchmark load the network module the build made, wherever their
// program runs from; the folders the program looks in are its own again afterwards.
#include "platform/ProgramModules.h"

struct TBuildNetworkModule {
    TBuildNetworkModule()
    {
        UseProgramModuleFolders(ProgramModuleFolders(QStringLiteral(DAXO_MODULE_DIR)));
    }
    ~TBuildNetworkModule() { UseProgramModuleFolders({}); }
    TBuildNetworkModule(const TBuildNetworkModule &) = delete;
    TBuildNetworkModule &operator=(const TBuildNetworkModule &) = delete;
};
