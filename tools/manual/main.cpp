// manual-pdf: renders the user manual from its Markdown source to the PDF that Help > Manual
// opens, at build time, with Qt's own Markdown reader and PDF writer. Pictures the Markdown
// names are found beside the source.
//
//   manual-pdf SOURCE.md OUTPUT.pdf TITLE
//
// The PDF is written through QSaveFile, so a failed render never leaves a cut manual behind.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace
{
int Fail(const QString &message)
{
    std::fprintf(stderr, "manual-pdf: %s\n", qPrintable(message));
    return 1;
}
} // namespace

int main(int argc, char **argv)
{
    // Fonts and the page layout need a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return Fail(QStringLiteral("usage: manual-pdf SOURCE.md OUTPUT.pdf TITLE"));
    const QString source = args.at(1), output = args.at(2), title = args.at(3);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(source + QStringLiteral(": ") + in.errorString());
    const QString markdown = QString::fromUtf8(in.readAll());

    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + QLatin1Char('/')));
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    document.setMarkdown(markdown);

    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        return Fail(output + QStringLiteral(": ") + out.errorString());
    {
        QPdfWriter writer(&out);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("manual-pdf"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (!out.commit())
        return Fail(output + QStringLiteral(": ") + out.errorString());
    return 0;
}
