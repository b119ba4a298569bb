// Everything that stores or names channels agrees with the channel catalogue: the data model's
// channel objects, the run container of the file readers and writers, the text format's column
// names in both directions, the series view and the caption table.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <cmath>
#include <set>
#include <string>

#include "core/files/KvoReader.h"
#include "core/files/KvoWriter.h"
#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"
#include "core/model/SeriesView.h"
#include "platform/SettingsStore.h"
#include "platform/Translations.h"

namespace
{

// A value every element type keeps differently: a double exactly, a float rounded to single
// precision, a byte as 0. Storing it and reading it back tells which type holds the channel.
constexpr double Probe = 0.1;

TStorage StorageFromProbe(double readBack)
{
    if (readBack == Probe)
        return TStorage::Double;
    if (readBack == static_cast<double>(static_cast<float>(Probe)))
        return TStorage::Single;
    if (readBack == 0.0)
        return TStorage::Byte;
    return TStorage::None;
}

std::vector<int> ProbedIds()
{
    std::vector<int> ids;
    for (int id = -1; id <= MaxStandardId + 1; ++id)
        ids.push_back(id);
    for (int id :
         {FirstCANChannelId - 1, FirstCANChannelId, LastCANChannelId, LastCANChannelId + 1})
        ids.push_back(id);
    return ids;
}

class ChannelCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(SettingsStore::FilePath());
        TGlobalVariablesSetup setup;
        setup.ApplicationTitle = QStringLiteral("DAXO Tools");
        setup.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(setup);
    }
    void TearDown() override { DestroyGlobalVariables(); }

    TGlobalVariables &Model() { return *GlobalVariables; }
};

} // namespace

TEST_F(ChannelCatalogue, IdsNamesAndCaptionsAreUniqueAndCaptionsTranslated)
{
    std::set<int> ids;
    std::set<std::string> names, captions;
    for (const TChannelFacts &c : StandardChannels()) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ids.insert(c.Id).second);
        EXPECT_TRUE(names.insert(c.Name).second);
        EXPECT_TRUE(captions.insert(c.CaptionId).second);
        EXPECT_NE(c.Storage, TStorage::None);
        EXPECT_EQ(FindChannel(c.Id), &c);
        const TTranslationEntry *text = FindTranslation("TChannels", c.CaptionId);
        ASSERT_NE(text, nullptr);
        for (const char *language : {text->English, text->French, text->German, text->Italian})
            EXPECT_TRUE(language && *language) << c.CaptionId;
    }
    EXPECT_EQ(FindChannel(FirstCANChannelId), nullptr);
}

// The model has a channel object for exactly the catalogue's ids, each created with its id and
// holding the catalogue's element type.
TEST_F(ChannelCatalogue, DataModelHoldsEveryChannelWithItsStorage)
{
    TStandardChannel &channels = Model().StandardChannel;
    for (int id : ProbedIds()) {
        SCOPED_TRACE(id);
        const TChannelFacts *facts = FindChannel(id);
        const TStandardChannelRef ref = channels.Find(id);
        ASSERT_EQ(std::holds_alternative<std::monostate>(ref), facts == nullptr);
        if (!facts)
            continue;
        std::visit(
            [&](auto channel) {
                if constexpr (!std::is_same_v<decltype(channel), std::monostate>) {
                    EXPECT_EQ(channel->Id, id);
                }
            },
            ref);
        ASSERT_TRUE(Model().SetChannelSampleCount(id, 1, 1));
        Model().SetChannelValue(id, 1, 0, Probe);
        EXPECT_EQ(StorageFromProbe(Model().GetChannelValue(id, 1, 0)), facts->Storage);
    }
}

// The readers' and writers' run container sizes and stores exactly the catalogue's channels in
// the catalogue's element types.
TEST_F(ChannelCatalogue, RunContainerStoresEveryChannelWithItsStorage)
{
    kvo::TRunData run;
    for (int id : ProbedIds()) {
        if (id < 0 || id > MaxStandardId)
            continue; // the container is indexed by standard id only
        SCOPED_TRACE(id);
        const TChannelFacts *facts = FindChannel(id);
        run.Resize(id, 1);
        EXPECT_EQ(run.Size(id), facts ? 1u : 0u);
        if (!facts)
            continue;
        run.Set(id, 0, Probe);
        EXPECT_EQ(StorageFromProbe(run.Get(id, 0)), facts->Storage);
    }
    EXPECT_EQ(kvo::StandardIds().size(), StandardChannels().size());
}

// Whatever the element type, the series view reads what the model's accessors read.
TEST_F(ChannelCatalogue, SeriesViewReadsEveryChannelAsTheModelDoes)
{
    for (int id : ProbedIds()) {
        SCOPED_TRACE(id);
        const bool known = FindChannel(id) || IsExtraChannel(id);
        Model().SetChannelSampleCount(id, 2, 3);
        Model().SetChannelValue(id, 2, 0, 12.5);
        Model().SetChannelValue(id, 2, 2, Probe);

        const TSeriesView view = TSeriesView::Of(Model(), id, 2);
        EXPECT_EQ(view.ChannelId(), id);
        EXPECT_EQ(view.Slot(), 2);
        EXPECT_EQ(view.Storage(),
                  known ? (IsExtraChannel(id) ? TStorage::Single : FindChannel(id)->Storage)
                        : TStorage::None);
        ASSERT_EQ(view.Size(), known ? 3u : 0u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(view[i], Model().GetChannelValue(id, 2, static_cast<long long>(i))) << i;
        EXPECT_EQ(view.Visit([](auto samples) { return samples.size(); }), view.Size());

        // Other slots are views of their own arrays, and a slot outside 0..4 is empty rather
        // than slot 0 (which the model's bulk accessor would hand out).
        Model().SetChannelSampleCount(id, 0, 5);
        EXPECT_EQ(TSeriesView::Of(Model(), id, 0).Size(), known ? 5u : 0u);
        for (int bad : {-1, SlotCount})
            EXPECT_TRUE(TSeriesView::Of(Model(), id, bad).Empty()) << bad;
    }
    EXPECT_TRUE(TSeriesView().Empty());
    EXPECT_EQ(TSeriesView().Storage(), TStorage::None);
}

// Each channel the text format carries comes back from the reader under the id the writer took
// it from: the writer's column names and the reader's name rules agree on every id.
TEST_F(ChannelCatalogue, TextFormatColumnsReadBackIntoTheirChannel)
{
    using namespace kvo;
    struct TCase {
        TSaveBox Box;
        TChannelId Id;
        double Value;
    };
    const TCase cases[] = {
        {BoxLat, ChLatitude, 3012.34567},
        {BoxLong, ChLongitude, -65.4321},
        {BoxVel, ChSpeed, 87.125},
        {BoxHead, ChHeading, 123.45},
        {BoxHeight, ChHeight, 98.76},
        {BoxZVel, ChVerticalVelocity, -1.25},
        {BoxGPSLongacc, ChGPSLongAcc, 0.5},
        {BoxGPSLatacc, ChGPSLatAcc, -0.75},
        {BoxGlonassSats, ChGlonassSats, 6},
        {BoxGPSSats, ChGPSSats, 9},
        {BoxVelQuality, ChSpeedQuality, 0.125},
        {BoxYaw, ChYawRate, 12.5},
        {BoxLataccYaw, ChLatAccYaw, 0.25},
        {BoxYaw2, ChYawRate2, -7.5},
        {BoxLataccYaw2, ChLatAccYaw2, -0.5},
        {BoxSolutionType, ChSolutionType, 4},
    };
    constexpr int Samples = 6;
    for (const TCase &c : cases) {
        SCOPED_TRACE(FindChannel(c.Id)->Name);
        TRunData run;
        run.SampleCount = Samples;
        run.LogRate = 10.0;
        for (int id : {int(ChSatellites), int(ChTime), int(c.Id)})
            run.Resize(id, Samples);
        for (int i = 0; i < Samples; ++i) {
            run.Set(ChSatellites, static_cast<size_t>(i), 8);
            run.Set(ChTime, static_cast<size_t>(i), 120000.0 + 0.1 * i);
            run.Set(c.Id, static_cast<size_t>(i), c.Value);
        }
        TSaveSelection selection;
        selection.Box[BoxSats] = selection.Box[BoxTime] = selection.Box[c.Box] = true;

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_EQ(WriteRunText(buffer, run, selection, {}, {}), TWriteStatus::Ok);
        TReadSettings settings;
        settings.DistanceUnitName = QStringLiteral("metres");
        const QByteArray text = buffer.data();
        TReadCallbacks callbacks;
        callbacks.AskLogRate = [] { return 10.0; }; // too few lines for the rate to settle
        const TReadResult read =
            ReadLoggedData(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                           settings, callbacks);
        ASSERT_EQ(read.Status, TReadStatus::Ok) << text.toStdString();
        ASSERT_GT(read.Run.Size(c.Id), 0u) << text.toStdString();
        EXPECT_NEAR(read.Run.Get(c.Id, 0), c.Value, 1e-3) << text.toStdString();
    }
}
