// manual-pdf: renders the user manual from its Markdown source to the PDF that Help > Manual
// opens, at build time, with Qt's own Markdown reader and PDF writer. Pictures the Markdown
// names are found in PICTURES (the build's screenshots of that language), else beside the
// source.
//
//   manual-pdf SOURCE.md OUTPUT.pdf TITLE [PICTURES]
//
// Layout the Markdown cannot say: a heading never ends a page (it goes over to the next with
// what it heads); a picture is drawn at one scale for all (windows keep their sizes relative
// to each other), never wider than the text; tables take the text's width.
// The PDF is written through QSaveFile, so a failed render never leaves a cut manual behind.
#include <QCoreApplication>
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QImage>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
int Fail(const QString &message)
{
    std::fprintf(stderr, "manual-pdf: %s\n", qPrintable(message));
    return 1;
}

// The page and its margins, in millimetres.
const QPageLayout PageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
// The text's own size: without one, printing would add margins of its own to the page's.
QSizeF TextPageSize()
{
    return PageLayout.paintRect(QPageLayout::Inch).size() * 96.0;
}
// Screen pixels to the document's pixels (96 per inch): a window 800 pixels wide takes about
// 150 mm, its text still as large as the manual's small print.
constexpr double PictureScale = 0.72;

// Pictures scaled, tables across the text. Pictures the document cannot find are reported: a
// manual with an empty frame is a failed build.
bool Arrange(QTextDocument &document, const QDir &pictures, const QDir &source)
{
    const double textWidth = document.pageSize().width() - 2 * document.documentMargin();
    bool ok = true;
    struct TPlaced {
        int Position, Length;
        QTextImageFormat Format;
    };
    std::vector<TPlaced> placed;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            QString path = pictures.filePath(image.name());
            if (!QFileInfo::exists(path))
                path = source.filePath(image.name());
            const QImage picture(path);
            if (picture.isNull()) {
                Fail(image.name() + QStringLiteral(": no such picture"));
                ok = false;
                continue;
            }
            // No picture takes more than about half a page, so one fits below most text.
            const double maxHeight = 0.45 * document.pageSize().height();
            const double width = std::min({picture.width() * PictureScale, textWidth,
                                           maxHeight * picture.width() / picture.height()});
            image.setName(QUrl::fromLocalFile(path).toString());
            image.setWidth(width);
            image.setHeight(width * picture.height() / picture.width());
            placed.push_back({fragment.position(), fragment.length(), image});
        }
    }
    for (const TPlaced &p : placed) {
        QTextCursor cursor(&document);
        cursor.setPosition(p.Position);
        cursor.setPosition(p.Position + p.Length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(p.Format);
    }
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat format = table->format();
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            format.setCellPadding(3);
            format.setBorderCollapse(true);
            table->setFormat(format);
        }
    return ok;
}

// The layout kept over a change can end early, short of the rest of the text: laid out whole.
void Relayout(QTextDocument &document)
{
    document.markContentsDirty(0, document.characterCount());
}

// The block's picture when the block is a picture alone.
bool PictureBlock(const QTextBlock &block, QTextImageFormat &image, int &position)
{
    auto it = block.begin();
    if (it.atEnd() || !it.fragment().charFormat().isImageFormat())
        return false;
    image = it.fragment().charFormat().toImageFormat();
    position = it.fragment().position();
    return (++it).atEnd();
}

// Page breaks as a reader expects them. A heading with less than a few lines of room below it
// on its page starts the next page. A picture that does not fit the rest of its page, where
// most of it would, is drawn smaller to fit instead of leaving the rest of the page empty.
// Done in the order of the text, as each change moves everything after it.
void Paginate(QTextDocument &document)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const double pageHeight = document.pageSize().height();
    const double room = 5 * QFontMetricsF(document.defaultFont()).lineSpacing();
    auto pageEnd = [pageHeight](double y) { return (std::floor(y / pageHeight) + 1) * pageHeight; };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        QTextImageFormat image;
        int position = 0;
        if (block.blockFormat().headingLevel() != 0 && block != document.begin() &&
            pageEnd(rect.top()) - rect.bottom() < room) {
            QTextBlockFormat format = block.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
            Relayout(document);
        } else if (PictureBlock(block, image, position) &&
                   rect.bottom() > pageEnd(rect.top())) {
            // Pushed over to the next page: the room it left behind.
            const double left = pageEnd(rect.top()) - rect.top() - 16;
            if (left >= 0.7 * image.height()) {
                image.setWidth(image.width() * left / image.height());
                image.setHeight(left);
                QTextCursor cursor(&document);
                cursor.setPosition(position);
                cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
                cursor.setCharFormat(image);
                Relayout(document);
            }
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    // Fonts and the page layout need a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4 && args.size() != 5)
        return Fail(QStringLiteral("usage: manual-pdf SOURCE.md OUTPUT.pdf TITLE [PICTURES]"));
    const QString source = args.at(1), output = args.at(2), title = args.at(3);
    const QDir sourceFolder = QFileInfo(source).absoluteDir();
    const QDir pictures(args.size() == 5 ? args.at(4) : sourceFolder.path());

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(source + QStringLiteral(": ") + in.errorString());
    const QString markdown = QString::fromUtf8(in.readAll());

    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + QLatin1Char('/')));
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    QFont font = document.defaultFont();
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setPageSize(TextPageSize());
    document.setMarkdown(markdown);
    if (!Arrange(document, pictures, sourceFolder))
        return 1;
    Paginate(document);

    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        return Fail(output + QStringLiteral(": ") + out.errorString());
    {
        QPdfWriter writer(&out);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("manual-pdf"));
        writer.setPageLayout(PageLayout);
        document.print(&writer);
    }
    if (!out.commit())
        return Fail(output + QStringLiteral(": ") + out.errorString());
    return 0;
}
