// The manual the build renders: every name Help > Manual looks for, in every edition and
// interface language, is a PDF in the Documents folder beside the programs.
#include <gtest/gtest.h>

#include "core/shell/EditionLayout.h"

#include <QFile>
#include <QString>

TEST(Manual, EveryEditionAndLanguageFindsARenderedPdf)
{
    for (int edition : {0, 1}) {
        for (int language = 1; language <= 4; ++language) {
            const QString path =
                QStringLiteral(DAXO_BIN_DIR "/") + ManualRelativePath(edition, language);
            SCOPED_TRACE(path.toStdString());
            QFile pdf(path);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            const QByteArray bytes = pdf.readAll();
            EXPECT_TRUE(bytes.startsWith("%PDF-"));
            // Every chapter of the text made it in: a manual of a page or two is a cut render.
            EXPECT_GE(bytes.count("/Type /Page\n"), 4);
        }
    }
}
