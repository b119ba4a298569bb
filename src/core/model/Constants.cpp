/*
 * Turns the application title into an edition number and maps each edition to its rules;
 * SetEdition stores the number with its command polynomial, and GetMonitorInfo reads the monitors
 * captured at start-up.
 */
#include "core/model/Constants.h"

uint8_t TConstants::EditionFromTitle(QStringView applicationTitle)
{
    // The tests run in this order and the first match wins, so a title holding both the third and
    // the fourth word gives 3.
    if (applicationTitle.contains(u"Tarvik"))
        return 1;
    if (applicationTitle.contains(u"Veloran"))
        return 2;
    if (applicationTitle.contains(u"NESK"))
        return 3;
    if (applicationTitle.contains(u"Pro"))
        return 4;
    return 0;
}

int32_t TConstants::CRCPolynomialForEdition(uint8_t edition)
{
    return edition == 1 || edition == 4 ? AlternateCRCPolynomial : StandardCRCPolynomial;
}

bool TConstants::FixedSplitCount(uint8_t edition)
{
    return edition == 1 || edition == 2 || edition == 4;
}

bool TConstants::HasMemoryStoreIdentifiers(uint8_t edition)
{
    return edition == 0 || edition == 3;
}

void TConstants::SetEdition(uint8_t edition)
{
    Edition = edition;
    CRCPolynomial = CRCPolynomialForEdition(edition);
    RecordPolynomial = AlternateCRCPolynomial;
}

bool TConstants::GetMonitorInfo(int index, TMonitorRecord &info) const
{
    if (Monitors.empty()) {
        info = TMonitorRecord{};
        return false;
    }
    const bool inRange = index >= 0 && static_cast<size_t>(index) < Monitors.size();
    // An index of -1, or of 2 with two monitors captured, reads monitor 0 and still returns true.
    info = Monitors[inRange ? static_cast<size_t>(index) : 0];
    return true;
}
