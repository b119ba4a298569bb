/*
 * Defines the global OperationBusy flag, which starts false.
 */
#include "core/OperationBusy.h"

bool OperationBusy = false;
