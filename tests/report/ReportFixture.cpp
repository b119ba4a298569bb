/*
 * Gives the rig the model's formula identifiers, built with argument 0.
 */
#include "ReportFixture.h"

#include "core/model/GlobalVariables.h"

QStringList TReportRig::Identifiers()
{
    return TGlobalVariables::BuildFormulaIdentifiers(0);
}
