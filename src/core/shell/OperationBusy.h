#pragma once
// Set while a long operation is being set up or runs (a file load or save, the report
// generator's creation, the graph being shown, a source switch). Meanwhile the function keys
// other than F11 are ignored, the main window refuses to close and the Source command does
// nothing. User-interface thread only.
extern bool OperationBusy;

// Sets the flag for a scope and puts the previous value back on every way out.
class TOperationBusyScope
{
public:
    TOperationBusyScope() : FSaved(OperationBusy) { OperationBusy = true; }
    ~TOperationBusyScope() { OperationBusy = FSaved; }
    TOperationBusyScope(const TOperationBusyScope &) = delete;
    TOperationBusyScope &operator=(const TOperationBusyScope &) = delete;

private:
    bool FSaved;
};
