#include "live/ui/SplitNamesDialog.h"

#include "core/model/GlobalVariables.h"
#include "live/LapTimingTexts.h"
#include "platform/Notifier.h"
#include "platform/Win1252.h"
#include "platform/widgets/CharacterValidator.h"
#include "report/testfile/ReportTestFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

TSetSplitNames::TSetSplitNames(TGlobalVariables &model, QWidget *parent)
    : QDialog(parent), FModel(model)
{
    setObjectName(QStringLiteral("SetSplitNames"));
    setWindowTitle(LapTimingText("IDS_SPLITNAMES"));
    const int splits =
        std::min<int>(model.Constants.NumberOfSplits, int(model.SplitInfo.Splits.size()) - 1);
    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    FScrollBox->setWidgetResizable(false);
    auto *inner = new QWidget;
    const int contentHeight = 30 * splits + 46;
    inner->setFixedSize(254, contentHeight);
    for (int n = 1; n <= splits; ++n) {
        auto *label =
            new QLabel(LapTimingText("IDS_SPLIT") + QLatin1Char(' ') + QString::number(n), inner);
        label->move(16, 30 * (n - 1) + 19);
        auto *edit = new QLineEdit(model.SplitInfo.Splits[size_t(n)].Name, inner);
        edit->setObjectName(QStringLiteral("SplitName%1").arg(n));
        // The split-line file holds the name in its code page; anything else would be read back
        // as "?".
        edit->setValidator(new TCharacterValidator(Win1252Holds, edit));
        edit->setGeometry(72, 30 * (n - 1) + 16, 180, edit->sizeHint().height());
        FEdits.push_back(edit);
    }
    FScrollBox->setWidget(inner);
    // With few splits the box and the dialog shrink to the rows; from 17 on the box scrolls.
    const int boxHeight = std::min(contentHeight, ScrollBoxHeight);
    const int lift = ScrollBoxHeight - boxHeight;
    FScrollBox->setGeometry(0, 0, 274, boxHeight);
    auto *ok = new QPushButton(LapTimingText("IDS_OK"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setGeometry(56, 552 - lift, 75, 25);
    ok->setDefault(true);
    auto *cancel = new QPushButton(LapTimingText("IDS_CANCEL"), this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setGeometry(144, 552 - lift, 75, 25);
    setFixedSize(274, 586 - lift);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (!NamesHold())
            return;
        StoreNames();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit *TSetSplitNames::NameEdit(int split) const
{
    if (split < 1 || size_t(split) > FEdits.size())
        return nullptr;
    return FEdits[size_t(split - 1)];
}

// Said here, while the name can still be changed: a test file saved with it would have to leave
// the character out. Refused only now, not as it is typed, so that the user learns why.
bool TSetSplitNames::NamesHold() const
{
    for (size_t i = 0; i < FEdits.size(); ++i) {
        const QString name = FEdits[i]->text();
        if (std::all_of(name.begin(), name.end(), TestFileNameHolds))
            continue;
        Notifier().ShowError(LapTimingText("IDS_SPLITNAME_BAD") + QStringLiteral("\r\n") +
                             LapTimingText("IDS_SPLIT") + QLatin1Char(' ') +
                             QString::number(i + 1) + QStringLiteral(": ") + name);
        FEdits[i]->setFocus();
        return false;
    }
    return true;
}

void TSetSplitNames::StoreNames()
{
    for (size_t i = 0; i < FEdits.size(); ++i) {
        const size_t n = i + 1;
        if (n < FModel.SplitInfo.Splits.size())
            FModel.SplitInfo.Splits[n].Name = FEdits[i]->text();
    }
}

bool TSetSplitNames::Execute(TGlobalVariables &model, QWidget *owner)
{
    TSetSplitNames dialog(model, owner);
    return dialog.exec() == QDialog::Accepted;
}
