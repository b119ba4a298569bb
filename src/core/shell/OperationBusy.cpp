/*
 * Defines the single busy flag, clear at start, that TOperationBusyScope sets.
 */
#include "core/shell/OperationBusy.h"

bool OperationBusy = false;
