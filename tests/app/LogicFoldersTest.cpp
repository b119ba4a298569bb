// The logic below the windows is handed the data model, the maths helpers and the live values it
// works on; only the windows and the composition root reach the program's global instances. A
// logic file that reaches one again works on whichever model happens to be global, not the one
// its caller gave it (a second model's helpers once tested the global model's sectors).
#include "test_support.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace
{

const QString SourceRoot = daxoTestData(QStringLiteral("../../src"));

// The globals' own homes: where they are defined, made and freed.
const QStringList Homes = {
    QStringLiteral("core/model/GlobalVariables.h"), QStringLiteral("core/model/GlobalVariables.cpp"),
    QStringLiteral("core/numeric/MathsFunctions.h"), QStringLiteral("core/numeric/MathsFunctions.cpp"),
    QStringLiteral("link/LiveValues.h"),           QStringLiteral("link/LiveValues.cpp"),
    QStringLiteral("link/CommandLayer.h"),         QStringLiteral("link/CommandLayer.cpp"),
};

bool IsLogic(const QString &relative)
{
    return !relative.startsWith(QLatin1String("app/")) && !relative.contains(QLatin1String("/ui/")) &&
           !relative.startsWith(QLatin1String("platform/widgets/")) && !Homes.contains(relative);
}

// A use of one of the globals by name: not a member (`.`, `->`, `::`), not part of a longer
// name (`TGlobalVariables`, `FComms`), not a function of the same name (`Comms()`).
const QRegularExpression GlobalUse(QStringLiteral(
    R"((?<![A-Za-z0-9_.>:"/])(GlobalVariables|MathsFunctions|Comms|DAXO_Comms)(?![A-Za-z0-9_(."]))"));

QStringList UsesIn(const QString &text)
{
    QStringList found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const qsizetype comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0)
            line.truncate(comment);
        if (line.trimmed().startsWith(QLatin1String("#include")))
            continue;
        if (GlobalUse.match(line).hasMatch())
            found << QStringLiteral("%1: %2").arg(i + 1).arg(lines[i].trimmed());
    }
    return found;
}

TEST(LogicFolders, TheScanFindsAGlobalUseAndPassesMembersAndNames)
{
    struct Case {
        const char *Line;
        bool Found;
    };
    const Case cases[] = {
        {"    if (GlobalVariables && GlobalVariables->RealTimeMode)", true},
        {"    MathsFunctions->SetLatLongReference(a, b);", true},
        {"    if (Comms && Comms->CommandSession)", true},
        {"    const bool aborted = DAXO_Comms->Abort != 0;", true},
        {"    TGlobalVariables &model = FModel;", false},
        {"    TDAXO_Comms &Comms() { return FComms; }", false},
        {"    const bool aborted = setup->Comms().Abort != 0;", false},
        {"    TComms *Comms = nullptr; // Comms is the live values", true},
        {"#include \"core/model/GlobalVariables.h\"", false},
        {"    // GlobalVariables is not reached here", false},
        {"const TTranslationRegistrar r(\"TDAXO_Comms\", texts);", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!UsesIn(QString::fromUtf8(c.Line)).isEmpty(), c.Found) << c.Line;
}

TEST(LogicFolders, LogicReachesNoGlobalModelHelpersOrLiveValues)
{
    const QDir root(SourceRoot);
    ASSERT_TRUE(root.exists()) << SourceRoot.toStdString();
    int scanned = 0;
    QStringList offenders;
    QDirIterator it(root.absolutePath(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (!IsLogic(relative))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        for (const QString &use : UsesIn(QString::fromUtf8(file.readAll())))
            offenders << relative + QLatin1Char(':') + use;
    }
    EXPECT_GT(scanned, 100) << "the source tree was not found whole";
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

} // namespace
