/*
 * Drives the export and utility windows against a fake shell and a recording notifier, then checks
 * the files written, the addresses opened and the messages shown. Each test starts from fresh
 * global model state, created in SetUp and destroyed in TearDown, and places runs into slots by
 * writing samples straight into the model. Dialogs expose replaceable callbacks for choosing a
 * file, asking offsets and listing cards, and the notifier answers questions from a queued list,
 * so nothing waits on a user. Several tests write fixed names under the test home directory and
 * remove or truncate them where an earlier file would change the outcome.
 */
#include "config/exports/ui/UtilityWindows.h"
#include "FakeShell.h"
#include "ShownCaption.h"
#include "config/exports/CardFormatter.h"
#include "config/exports/KmlExport.h"
#include "config/exports/ui/AboutForm.h"
#include "config/exports/ui/AutoRouteDialog.h"
#include "config/exports/ui/FormatDiskDialog.h"
#include "config/exports/ui/KmlExportDialog.h"
#include "config/exports/ui/LinkLabel.h"
#include "config/exports/ui/SummaryForm.h"
#include "core/model/GlobalVariables.h"
#include "core/ui/FileRoutinesWindow.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "seams/Services.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrinter>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolBox>
#include <QUrlQuery>

#include <optional>

namespace
{
// The shell and the notifier scope live as long as the test, so windows created inside a test can
// keep referring to them; NoticeScope comes after Notices so it is built from a notifier that
// already exists.
class UtilityWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TGlobalVariablesSetup setup;
        setup.ApplicationTitle = QStringLiteral("DAXO Tools");
        setup.CPUMeasureMilliseconds = 0;
        Model = CreateGlobalVariables(setup);
    }
    void TearDown() override { DestroyGlobalVariables(); }

    // Sizes latitude, longitude, height and time to count samples, then sets the file's sample
    // count, a 10 Hz log rate and its name. Latitude climbs 0.01 minute per sample from 3090 while
    // longitude stays at 30, so the track is not a single point; height and time are sized but not
    // filled here.
    void AddRun(int slot, int count, const QString &name)
    {
        TStandardChannel &c = Model->StandardChannel;
        for (int id : {int(ChLatitude), int(ChLongitude), int(ChHeight), int(ChTime)})
            c.SetSampleCount(id, slot, count);
        for (int i = 0; i < count; ++i) {
            c.Latitude.SetValue(slot, i, 3090.0 + i * 0.01);
            c.Longitude.SetValue(slot, i, 30.0);
        }
        Model->FileData.SetSampleCount(slot, count);
        Model->FileData.SetLogRate(slot, 10);
        Model->FileData.SetFileName(slot, name);
    }

    // Tests reuse these names from run to run, so they remove or truncate a file wherever one left
    // over would change the result.
    QString Scratch(const QString &name) const { return daxoTestHome() + QLatin1Char('/') + name; }

    TGlobalVariables *Model = nullptr;
    TFakeShell Shell;
    TRecordingNotifier Notices;
    TNotifierScope NoticeScope{Notices};
};

// Sends only a press at (2, 2) inside the widget, with no release; the checks after each call rely
// on the widget acting on the press alone.
void Click(QWidget *w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                      button, button, modifiers);
    QApplication::sendEvent(w, &press);
}
} // namespace

TEST_F(UtilityWindowsTest, LinkLabelsOpenTheirAddressThroughTheShell)
{
    struct TCase {
        tLinkType Type;
        const char *Want;
    } cases[] = {
        {lthttp, "http://www.example.com"},   {lthttps, "https://www.example.com"},
        {ltftp, "ftp://www.example.com"},     {ltfile, "file://www.example.com"},
        {ltmailto, "mailto:www.example.com"}, {ltnews, "news:www.example.com"},
    };
    // Each link type adds its own prefix: mailto and news take a bare colon, the others "://".
    for (const TCase &c : cases)
        EXPECT_EQ(LinkAddress(c.Type, QStringLiteral("www.example.com")), QLatin1String(c.Want));

    QWidget form;
    // A label with no text of its own shows the address, while a captioned one keeps its caption
    // (232).
    TLinkLabel empty(Shell, &form);
    empty.SetHyperLink(QStringLiteral("www.example.com"));
    EXPECT_EQ(empty.text(), QStringLiteral("www.example.com"));
    TLinkLabel captioned(Shell, &form);
    captioned.setText(QStringLiteral("Our website"));
    captioned.SetLinkType(ltmailto);
    captioned.SetHyperLink(QStringLiteral("help@example.com"));
    EXPECT_EQ(captioned.text(), QStringLiteral("Our website"));
    // The right button opens nothing; the left opens the address with the mailto prefix of the
    // label's type.
    Click(&captioned, Qt::RightButton);
    EXPECT_TRUE(Shell.Opened.isEmpty());
    Click(&captioned, Qt::LeftButton);
    ASSERT_EQ(Shell.Opened.size(), 1);
    EXPECT_EQ(Shell.Opened[0].toString(), QStringLiteral("mailto:help@example.com"));
}

TEST_F(UtilityWindowsTest, AboutWindowShowsThePcAndMailsTheLoggerFacts)
{
    // The ampersand and question mark must survive encoding into the mailto query; the body is
    // fully decoded before it is compared.
    Model->DAXOType.SetSerialNumber(QStringLiteral("12&34?"));
    Model->DAXOType.SetLoggerFamily(3);
    Model->VersionInfo.ProgramVersion = QStringLiteral("9.8.7");
    auto *about = new TAboutForm(Shell);
    about->ShowOnMainMonitor();
    EXPECT_TRUE(about->Label5->text().endsWith(QStringLiteral("9.8.7")));
    EXPECT_TRUE(about->TotalMem_Label->text().endsWith(
        QStringLiteral(" total physical memory in kilobytes")));
    EXPECT_FALSE(about->WinVer_Label->text().isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window has to be centred horizontally on the primary screen to within 2 pixels.
    EXPECT_NEAR(about->frameGeometry().center().x(), screen.center().x(), 2);

    Click(about->MailLink, Qt::LeftButton);
    ASSERT_EQ(Shell.Opened.size(), 1);
    const QUrl mail = Shell.Opened[0];
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    // Lines of the mail body end in CRLF, as the two checks below expect.
    const QString body = QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.contains(QStringLiteral("DAXOLite Serial Number - 12&34?\r\n")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Software Version - 9.8.7\r\n")));

    // Shift and a right click on the picture rolls the credits; a left click closes.
    Click(about->Image1, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(about->CreditsRunning());
    // The pointer becomes null once the form is deleted; the left click has to lead to a deferred
    // delete, which posting DeferredDelete events then carries out.
    QPointer<TAboutForm> alive(about);
    Click(about->Image1, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// Each run's box is named after its file, as written ("&" is no access key there).
TEST_F(UtilityWindowsTest, KmlDialogOffersTheRunsThatHoldSamples)
{
    // Slot 1 is the main run and the boxes are indexed from it, so RunBoxes[i] belongs to slot i +
    // 1. With the last argument false only the main run's box is built, even though slot 3 holds
    // samples.
    AddRun(1, 20, QStringLiteral("R&D main.kvo"));
    AddRun(3, 20, QStringLiteral("P&L second.kvo"));
    TKmlOffsets offsets{};
    {
        TKmlExportDialog withoutGraph(Shell, offsets, false);
        EXPECT_NE(withoutGraph.RunBoxes[0], nullptr);
        EXPECT_EQ(withoutGraph.RunBoxes[2], nullptr);
        EXPECT_EQ(withoutGraph.SplitsBox, nullptr);
        EXPECT_FALSE(withoutGraph.BrakeBox->isChecked());
    }
    // A reference set and a start/finish latitude are what bring the splits box, which starts
    // unticked.
    Model->SplitInfo.ReferenceSet = 1;
    Model->SplitInfo.StartFinish.Lat1 = 3090;
    TKmlExportDialog dialog(Shell, offsets, true);
    EXPECT_EQ(ShownCaption(dialog.RunBoxes[0]->text()), QStringLiteral("R&D main.kvo"));
    EXPECT_EQ(dialog.RunBoxes[1], nullptr);
    ASSERT_NE(dialog.RunBoxes[2], nullptr);
    EXPECT_TRUE(dialog.RunBoxes[2]->isChecked());
    EXPECT_EQ(ShownCaption(dialog.RunBoxes[2]->text()), QStringLiteral("P&L second.kvo"));
    ASSERT_NE(dialog.SplitsBox, nullptr);
    EXPECT_FALSE(dialog.SplitsBox->isChecked());
}

TEST_F(UtilityWindowsTest, KmlExportAsksOffsetsPerRunAndKeepsThem)
{
    AddRun(1, 20, QStringLiteral("main.kvo"));
    AddRun(2, 20, QStringLiteral("cmp.kvo"));
    TKmlOffsets offsets{};
    // Offsets are indexed like the boxes, so this entry belongs to slot 2 and was typed before
    // this dialog opened.
    offsets[1] = {5.0, 6.0};
    TKmlExportDialog dialog(Shell, offsets, true);
    dialog.IconFolder = Scratch(QStringLiteral("icons"));
    // With the compare run unticked only the main run is asked, so exactly two prompts come, X and
    // then Y.
    dialog.RunBoxes[1]->setChecked(false);
    // The chosen name ends in .txt, but the file written is track.kml (322): the extension is
    // replaced.
    const QString chosen = Scratch(QStringLiteral("track.txt"));
    dialog.ChooseFile = [&] { return chosen; };
    QStringList asked;
    // The first prompt answers 12.5 and the second is cancelled, which leaves Y at 0.0 and gives
    // the main run (12.5, 0.0).
    dialog.AskOffset = [&](const QString &title, const QString &prompt) -> std::optional<QString> {
        asked << title + QLatin1Char('|') + prompt;
        if (asked.size() == 2)
            return std::nullopt; // cancelled: no offset
        return QStringLiteral("12.5");
    };
    ASSERT_TRUE(dialog.Export());
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("X offset (east - west)|Enter offset in Metres"),
                           QStringLiteral("Y offset (north - south)|Enter offset in Metres")}));
    EXPECT_EQ(offsets[0], (std::pair<double, double>(12.5, 0.0)));
    EXPECT_EQ(offsets[1], (std::pair<double, double>(5.0, 6.0)))
        << "an unticked run keeps its offsets";
    EXPECT_TRUE(QFile::exists(Scratch(QStringLiteral("track.kml"))));
    // The main window must be enabled again once the export returns.
    EXPECT_TRUE(Shell.Window.isEnabled());

    // Declining to replace writes nothing; the main window comes back all the same.
    QFile::resize(Scratch(QStringLiteral("track.kml")), 3);
    Notices.Answers = {TAnswer::No};
    EXPECT_FALSE(dialog.Export());
    EXPECT_EQ(QFileInfo(Scratch(QStringLiteral("track.kml"))).size(), 3);
    // The question names the bare file name and separates its two lines with CRLF.
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Question).last(),
              QStringLiteral("track.kml already exists\r\nDo you want to replace it?"));
    EXPECT_TRUE(Shell.Window.isEnabled());
}

// The gates are shifted by the main run's offsets as last typed, also when only other runs are
// exported. A unit chosen since must not change what was typed: 1853 m typed before feet were
// chosen read as 1853 ft, and the gates landed 1288 m short of the main run's track.
TEST_F(UtilityWindowsTest, KmlGatesKeepTheMainRunsOffsetAcrossAUnitChange)
{
    AddRun(1, 20, QStringLiteral("main.kvo"));
    Model->SplitInfo.ReferenceSet = 1;
    Model->SplitInfo.LongitudeScale = 1.0;
    Model->SplitInfo.StartFinish.Lat1 = 3090.0;
    Model->SplitInfo.StartFinish.Long1 = 30.0;
    const struct {
        const char *Name;
        uint8_t Typed, Exported;
        const char *Offset;
    } cases[] = {
        {"metres, then feet", DistanceMetres, DistanceFeet, "1853"},
        {"feet, then metres", DistanceFeet, DistanceMetres, "6079"},
        {"metres throughout", DistanceMetres, DistanceMetres, "1853"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TKmlOffsets offsets{};
        Model->UnitsOfMeasurement.DistanceUnit = c.Typed;
        {
            TKmlExportDialog dialog(Shell, offsets, false);
            dialog.IconFolder = Scratch(QStringLiteral("icons"));
            const QString first = Scratch(QStringLiteral("first.kml"));
            QFile::remove(first);
            dialog.ChooseFile = [&] { return first; };
            int asked = 0;
            dialog.AskOffset = [&](const QString &, const QString &) -> std::optional<QString> {
                // The second prompt is Y (north - south), so the offset is typed only northward
                // and X stays 0. 1853 m and 6079 ft each come to about one minute of latitude,
                // which is why all three cases expect 3091 minutes.
                return ++asked == 2 ? QString::fromLatin1(c.Offset) : QStringLiteral("0");
            };
            ASSERT_TRUE(dialog.Export());
        }
        // The unit changes between the two exports while offsets carries the values typed in the
        // first one across both dialogs.
        Model->UnitsOfMeasurement.DistanceUnit = c.Exported;
        TKmlExportDialog dialog(Shell, offsets, false);
        dialog.IconFolder = Scratch(QStringLiteral("icons"));
        // With the main run unticked and every prompt declined, the gates can only take the
        // offsets kept from the first export.
        dialog.RunBoxes[0]->setChecked(false);
        dialog.SplitsBox->setChecked(true);
        const QString second = Scratch(QStringLiteral("second.kml"));
        QFile::remove(second);
        dialog.ChooseFile = [&] { return second; };
        dialog.AskOffset = [](const QString &, const QString &) { return std::nullopt; };
        ASSERT_TRUE(dialog.Export());
        QFile file(second);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray kml = file.readAll();
        // The first coordinates after the first Point belong to a gate, read as longitude,
        // latitude and height.
        const qsizetype from = kml.indexOf("<coordinates>", kml.indexOf("<Point>")) + 13;
        const QList<QByteArray> point = kml.mid(from, kml.indexOf('<', from) - from).split(',');
        ASSERT_EQ(point.size(), 3);
        // Longitude 30 minutes comes out as 0.5 degrees, carrying the sign the export gives it.
        EXPECT_EQ(point[0], "-0.500000");
        // One minute of latitude north of 3090 minutes, 3091 / 60 degrees, to within the
        // rounding of the two divisors (1853 m and 6079 ft a minute): a few centimetres.
        EXPECT_NEAR(point[1].toDouble(), 3091.0 / 60.0, 2e-6) << point[1].constData();
    }
    Model->UnitsOfMeasurement.DistanceUnit = DistanceMetres;
}

TEST_F(UtilityWindowsTest, KmlExportSaysWhichRunsItThins)
{
    // One sample over the limit is thinned and exactly the limit is not, so only slots 1 and 3 are
    // reported. The main run's message has a second line; the compare run's has two spaces before
    // its number and ends in CRLF.
    AddRun(1, KmlPointLimit + 1, QStringLiteral("long.kvo"));
    AddRun(2, KmlPointLimit, QStringLiteral("limit.kvo"));
    AddRun(3, 2 * KmlPointLimit, QStringLiteral("longer.kvo"));
    TKmlOffsets offsets{};
    TKmlExportDialog dialog(Shell, offsets, true);
    dialog.IconFolder = Scratch(QStringLiteral("icons"));
    dialog.ChooseFile = [&] { return Scratch(QStringLiteral("thinned.kml")); };
    dialog.AskOffset = [](const QString &, const QString &) { return std::nullopt; };
    ASSERT_TRUE(dialog.Export());
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Info),
              (QStringList{QStringLiteral("Main run file size exceeds maximum KML file size\r\n"
                                          "Automatically subsampling file"),
                           QStringLiteral("Compare run  2 file size exceeds maximum KML file "
                                          "size\r\n")}));
}

TEST_F(UtilityWindowsTest, KmlImportReplacesTheRunsOnlyWithAGoodFile)
{
    AddRun(1, 20, QStringLiteral("kept.kvo"));
    TServices services;
    const QString bad = Scratch(QStringLiteral("bad.kml"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file with no Placemark and no closing tags is reported as an incorrect format and leaves
    // slot 1 as it was.
    f.write("<kml><LineString><coordinates>1,2,3</coordinates>");
    f.close();
    RunKmlImport(services, Shell, bad);
    // A path that is not KML is turned down as an unknown file type, and slot 1 still holds its 20
    // samples.
    RunKmlImport(services, Shell, Scratch(QStringLiteral("track.gpx")));
    const QStringList infos = Notices.Texts(TRecordingNotifier::TKind::Info);
    ASSERT_EQ(infos.size(), 2);
    EXPECT_TRUE(infos[0].startsWith(QStringLiteral("Incorrect file format")));
    EXPECT_EQ(infos[1], QStringLiteral("Unknown file type"));
    EXPECT_EQ(Model->FileData.GetSampleCount(1), 20);

    const QString good = Scratch(QStringLiteral("good.kml"));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // Two points make two samples in slot 1; the shell's source line ends in the file's name and
    // tool windows are left unblocked.
    g.write("<kml><Placemark><LineString><coordinates>-0.5,51.5,10 -0.6,51.6,11</coordinates>"
            "</LineString></Placemark></kml>");
    g.close();
    RunKmlImport(services, Shell, good);
    EXPECT_EQ(Model->FileData.GetSampleCount(1), 2);
    EXPECT_TRUE(Shell.SourceLine.endsWith(QStringLiteral(" good.kml")));
    EXPECT_FALSE(Shell.Blocked);
}

TEST_F(UtilityWindowsTest, MappingExportOffersRatesOfTheRunAndWritesOnChoice)
{
    AddRun(0, 100, QStringLiteral("r.kvo"));
    TAutoRouteDialog dialog(Shell);
    // A 10 Hz run offers four rates, the fourth being every 5 seconds.
    ASSERT_EQ(dialog.ExportRate_ComboBox->count(), 4); // a 10 Hz run
    EXPECT_EQ(dialog.ExportRate_ComboBox->itemText(3), QStringLiteral("Every 5 seconds"));
    // The name comes back without an extension and the file written gets .txt.
    dialog.ChooseFile = [&] { return Scratch(QStringLiteral("route")); };
    dialog.ExportRateChosen(3); // every 5 seconds
    QFile out(Scratch(QStringLiteral("route.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // 100 samples at 10 Hz cover 0 to 9.9 s; every 5 seconds picks samples 0 and 50, and with the
    // header that makes 3 CRLF endings.
    EXPECT_EQ(out.readAll().count("\r\n"), 1 + 2); // header, samples 0 and 50
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The exports read the runs while their progress lets events through: a file handed over from
// a second instance meanwhile must wait, or the export writes a track of two files and calls it
// done. Both hold off loads for their length; they only read, so they let the graph be shown.
TEST_F(UtilityWindowsTest, AnExportHoldsLoadsOffTheRunsItWrites)
{
    AddRun(0, 100, QStringLiteral("r.kvo"));
    AddRun(1, 100, QStringLiteral("r.kvo"));
    enum class TExport { Kml, Mapping };
    for (const TExport kind : {TExport::Kml, TExport::Mapping}) {
        SCOPED_TRACE(kind == TExport::Kml ? "KML" : "mapping text");
        std::optional<std::pair<bool, bool>> during;
        // The single-shot timer fires only if the export lets events through; it records whether
        // an operation is marked running and whether runs are marked as changing.
        QTimer::singleShot(0, [&] {
            during = {TFileRoutinesWindow::OperationRunning(), TFileRoutinesWindow::RunsChanging()};
        });
        if (kind == TExport::Kml) {
            TKmlOffsets offsets{};
            TKmlExportDialog dialog(Shell, offsets, false);
            dialog.IconFolder = Scratch(QStringLiteral("icons"));
            dialog.ChooseFile = [&] { return Scratch(QStringLiteral("held.kml")); };
            dialog.AskOffset = [](const QString &, const QString &) -> std::optional<QString> {
                return std::nullopt;
            };
            EXPECT_TRUE(dialog.Export());
        } else {
            TAutoRouteDialog dialog(Shell);
            dialog.ChooseFile = [&] { return Scratch(QStringLiteral("held")); };
            dialog.ExportRateChosen(0);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        ASSERT_TRUE(during.has_value()) << "the export let no event through";
        EXPECT_TRUE(during->first) << "a load could replace the run being written";
        EXPECT_FALSE(during->second);
        // Once either export returns, the operation flag must be cleared, so the next kind starts
        // clean.
        EXPECT_FALSE(TFileRoutinesWindow::OperationRunning());
    }
}

TEST_F(UtilityWindowsTest, FormatterNamesTheCardAndFormatsOnlyWhenConfirmed)
{
    const QString image = Scratch(QStringLiteral("card.img"));
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A 32 MiB image file plays the card; the boot sector is read back from it to tell whether it
    // was formatted.
    ASSERT_TRUE(f.resize(32LL << 20));
    f.close();
    TCardDevice card{
        QStringLiteral("card"), image, QStringLiteral("Logger Card Reader"), 32LL << 20, {}};
    TFormatDiskDialog dialog;
    dialog.ListCards = [&] { return std::vector<TCardDevice>{card}; };
    dialog.ListDrives();
    ASSERT_EQ(dialog.ListBox1->count(), 1);
    EXPECT_TRUE(dialog.ListBox1->item(0)->text().startsWith(
        image + QStringLiteral(" - Logger Card Reader, ")));

    Notices.Answers = {TAnswer::No};
    dialog.FormatRow(0);
    // Answering No leaves the image without a FAT16 boot sector.
    EXPECT_FALSE(ReadBootSector(image).Fat16);
    const QString question = Notices.Texts(TRecordingNotifier::TKind::Question).value(0);
    EXPECT_TRUE(
        question.startsWith(QStringLiteral("Format ") + image +
                            QStringLiteral(" (Logger Card Reader, 33.6 MB): Are you sure?")))
        << question.toStdString();

    Notices.Answers = {TAnswer::Yes};
    dialog.FormatRow(0);
    EXPECT_TRUE(ReadBootSector(image).Fat16);
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Format Complete")});
    // After formatting, the label reports 1024 bytes per sector.
    EXPECT_EQ(dialog.Label3->text(), QStringLiteral("1024 bytes per sector"));
}

// Between the list and the answer the device at the chosen node can change (a reader pulled and
// a stick plugged in gets the same name; a card swapped in the same reader): the question named
// the old one, so the new one must not be erased.
TEST_F(UtilityWindowsTest, FormatterErasesOnlyTheCardTheUserConfirmed)
{
    struct TCase {
        const char *What;
        QString Model;
        qint64 SizeBytes;
    };
    // Each case differs from the listed card in model, in size or in both, and none may be erased.
    const TCase cases[] = {
        {"another device at the node", QStringLiteral("USB Stick"), 64LL << 20},
        {"another card in the same reader", QStringLiteral("Logger Card Reader"), 64LL << 20},
        {"same size, another model", QStringLiteral("USB Stick"), 32LL << 20},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        const QString image = Scratch(QStringLiteral("node.img"));
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The image is 64 MiB, larger than the 32 MiB the list reports, so the larger cases match
        // the file.
        ASSERT_TRUE(f.resize(64LL << 20));
        f.close();
        const TCardDevice listed{
            QStringLiteral("sdb1"), image, QStringLiteral("Logger Card Reader"), 32LL << 20, {}};
        const TCardDevice now{QStringLiteral("sdb1"), image, c.Model, c.SizeBytes, {}};
        TFormatDiskDialog dialog;
        int scans = 0;
        // The first scan returns the listed card and every later one the changed device, so the
        // check made before erasing sees a mismatch.
        dialog.ListCards = [&] { return std::vector<TCardDevice>{scans++ == 0 ? listed : now}; };
        bool closed = false;
        QObject::connect(&dialog, &QDialog::finished, [&] { closed = true; });
        dialog.ListDrives();
        Notices.Notices.clear();
        // Two Yes answers are queued, but only one question may be asked (560), so a second
        // confirmation cannot slip through.
        Notices.Answers = {TAnswer::Yes, TAnswer::Yes};
        dialog.FormatRow(0);

        EXPECT_FALSE(ReadBootSector(image).Fat16) << "a device the question never named was erased";
        EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Question).size(), 1);
        EXPECT_TRUE(Notices.Texts(TRecordingNotifier::TKind::Info).isEmpty());
        EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Error),
                  QStringList{QStringLiteral(
                      "The card has changed since the list was made and was not formatted. "
                      "Choose it again from the list.")});
        // The window stays open with the list as it is now, so the user sees what is there.
        EXPECT_FALSE(closed);
        ASSERT_EQ(dialog.ListBox1->count(), 1);
        // The list is rebuilt from the latest scan and shows the changed device.
        EXPECT_EQ(dialog.ListBox1->item(0)->text(),
                  image + QStringLiteral(" - ") + TFormatDiskDialog::Describe(now));
    }
}

TEST_F(UtilityWindowsTest, SummaryShowsPrintsAndMailsTheFileComments)
{
    auto *form = new TSummaryForm(Shell);
    QPointer<TSummaryForm> alive(form);
    // With no file loaded the form deletes itself, which the posted DeferredDelete events carry
    // out.
    form->ShowFileSummary(); // no file: the window closes at once
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    AddRun(0, 10, QStringLiteral("r.kvo"));
    Model->FileData.GetComments(0) = {QStringLiteral("Log Rate (Hz) : 10"),
                                      QStringLiteral("Driver: A & B")};
    form = new TSummaryForm(Shell);
    form->ShowFileSummary();
    EXPECT_TRUE(form->FileMode());
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("Log Rate (Hz) : 10\nDriver: A & B"));
    form->Email_ItemClick();
    ASSERT_EQ(Shell.Opened.size(), 1);
    // The mail body ends each comment line in CRLF and keeps the ampersand once decoded.
    EXPECT_EQ(QUrlQuery(Shell.Opened[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("Log Rate (Hz) : 10\r\nDriver: A & B\r\n"));

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Scratch(QStringLiteral("summary.pdf")));
    form->PrintTo(printer);
    QFile pdf(Scratch(QStringLiteral("summary.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    form->close();
}

TEST_F(UtilityWindowsTest, LoggerSummarySectionsPrintToPdf)
{
    TSummaryFacts facts;
    facts.LoggerFamily = 8;
    facts.SerialNumber = QStringLiteral("M123");
    auto *form = new TSummaryForm(Shell);
    form->FillSections(facts);
    // Facts for family 8 give three sections, the second being the software version.
    ASSERT_EQ(form->SectionListBox2->count(), 3);
    EXPECT_EQ(form->SectionListBox2->itemText(1), QStringLiteral("Software Version"));
    EXPECT_TRUE(form->Lines().contains(QStringLiteral("DAxo Settings")));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Scratch(QStringLiteral("logger.pdf")));
    form->PrintTo(printer);
    EXPECT_GT(QFileInfo(Scratch(QStringLiteral("logger.pdf"))).size(), 500);
    form->close();
}

TEST_F(UtilityWindowsTest, InstallFillsTheServiceAndOffersTheFormatterOnlyWhenEnabled)
{
    TServices services;
    TUtilityWindows *windows = InstallExports(services, Shell);
    // Installing registers the windows in the services, and deleting them clears that pointer
    // again (649).
    EXPECT_EQ(services.Config.UtilityWindows, windows);
    EXPECT_FALSE(Model->VersionInfo.WinVer.OSText.isEmpty());
    // The logger summary becomes available only once a set-up engine callback is present.
    EXPECT_FALSE(windows->LoggerSummaryAvailable()) << "no set-up engine, no logger summary";
    services.Setup.CreateLoggerSetup = [] {};
    EXPECT_TRUE(windows->LoggerSummaryAvailable());
    QAction *format = Shell.Window.findChild<QAction *>(QStringLiteral("Format_Item"));
    ASSERT_NE(format, nullptr);
    EXPECT_FALSE(format->isVisible());
    // The format action is placed first in Tools, before Import Data, and stays hidden and
    // disabled while the formatter is off, even after UpdateEnabled(true).
    EXPECT_EQ(Shell.Tools->actions().value(0), format) << "placed before Import Data";
    Shell.Registry.UpdateEnabled(true);
    EXPECT_FALSE(format->isEnabled());

    // The option is read when the program starts.
    SetFormatterEnabled(true);
    TFakeShell next;
    TServices nextServices;
    InstallExports(nextServices, next);
    QAction *offered = next.Window.findChild<QAction *>(QStringLiteral("Format_Item"));
    ASSERT_NE(offered, nullptr);
    next.Registry.UpdateEnabled(true);
    EXPECT_TRUE(offered->isVisible());
    EXPECT_TRUE(offered->isEnabled());
    delete windows;
    EXPECT_EQ(services.Config.UtilityWindows, nullptr);
}

TEST_F(UtilityWindowsTest, OpenWindowsFollowALanguageChange)
{
    TSummaryFacts facts;
    auto *summary = new TSummaryForm(Shell);
    summary->FillSections(facts);
    auto *about = new TAboutForm(Shell);
    SetLanguage(LanguageGerman);
    // The hub broadcasts the change; the open windows retitle and refill their texts in German.
    TMessageHub::Instance().Send(WM_LANGUAGECHANGED, LanguageGerman);
    EXPECT_EQ(summary->windowTitle(), QStringLiteral("DAXO-Übersicht"));
    EXPECT_EQ(summary->SectionListBox2->itemText(3), QStringLiteral("Computerdetails"));
    EXPECT_TRUE(about->Label5->text().startsWith(QStringLiteral("Softwareversion")));
    // Switching back to English keeps the German texts from reaching later tests.
    SetLanguage(LanguageEnglish);
    summary->close();
    about->close();
}

// The icons the KML refers to are icons an image reader takes: 32 x 32, in the icon's colour.
TEST_F(UtilityWindowsTest, KmlIconsAreReadableIcons)
{
    // Each icon must decode as ICO at 32 x 32, with a transparent corner and an opaque centre.
    for (const char *name : {"circuit.ico", "brake.ico", "start.ico", "finish.ico", "split.ico"}) {
        QImage icon;
        ASSERT_TRUE(icon.loadFromData(KmlIconFile(QLatin1String(name)), "ICO")) << name;
        EXPECT_EQ(icon.size(), QSize(32, 32)) << name;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << name;
        EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255) << name;
    }
    QImage brake;
    brake.loadFromData(KmlIconFile(QStringLiteral("brake.ico")), "ICO");
    // The alpha byte is masked off, so only the centre's RGB colour is compared.
    EXPECT_EQ(brake.pixel(16, 16) & 0xFFFFFF, 0xE02020u);
}
