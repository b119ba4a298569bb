// Feeds arbitrary bytes, as the lines of a configuration file, to the readers of the graph
// module's sections ([Channel / Axis], [Advanced Graph], [Graph Runs]) at every version they
// know, and to the [Desktop] section's reader over windows that only keep what they are told.
#include <cstddef>
#include <cstdint>

#include <map>

#include "config/ConfigFormat.h"
#include "config/desktop/Desktop.h"
#include "core/model/GlobalVariables.h"
#include "graph/settings/GraphSections.h"

namespace
{
class TKeptWindows final : public TDesktopWindows
{
public:
    bool LiveSource() const override { return Live; }
    int Edition() const override { return 1; }
    // One screen, so that every place a section gives goes through the on-screen rule.
    TScreenAreas Screens() const override
    {
        return {{QRect(0, 0, 1920, 1080)}, QRect(0, 0, 1920, 1080)};
    }
    QRect MainGeometry() const override { return Main; }
    void PlaceMain(int top, int left, int width) override { Main = QRect(left, top, width, 400); }
    std::optional<QRect> Geometry(TDesktopWindow w) const override
    {
        const auto it = Frames.find(w);
        return it == Frames.end() ? std::nullopt : std::optional<QRect>(it->second);
    }
    bool Open(TDesktopWindow w) override
    {
        Frames.emplace(w, QRect(0, 0, 100, 100));
        return true;
    }
    bool IsOpen(TDesktopWindow w) const override { return Frames.count(w) != 0; }
    void Place(TDesktopWindow w, const QRect &frame, bool) override { Frames[w] = frame; }
    void CloseReportGenerator() override { Frames.erase(TDesktopWindow::RepGen); }
    bool LiveRegistry() const override { return true; }
    QStringList LiveLines() const override { return Lines; }
    bool OpenLiveLine(const QString &line, int, QString *) override
    {
        Lines << line;
        return true;
    }
    void ClearForLoad() override
    {
        Frames.clear();
        Lines.clear();
    }
    void LiveDefaultLayout() override {}
    void RunAccelTestPreset() override {}

    bool Live = false;
    QRect Main{0, 0, 800, 600};
    std::map<TDesktopWindow, QRect> Frames;
    QStringList Lines;
};

TGlobalVariables &Model()
{
    static TGlobalVariables *model = [] {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        return new TGlobalVariables(setup);
    }();
    return *model;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines =
        ConfigLinesFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QString message;
    for (int version = 1; version <= ChannelAxisVersion; ++version) {
        TSpeedAxis axis;
        ReadChannelAxisRecords(lines, version, Model(), &axis, message);
        ReadChannelAxisRecords(lines, version, Model(), nullptr, message);
    }
    for (int version = 1; version <= AdvancedGraphVersion; ++version) {
        TAdvancedGraph graph;
        ReadAdvancedGraphRecords(lines, version, {0xFF, 0xFF00, 0xFF0000, 0}, graph, message);
        QStringList again;
        WriteAdvancedGraphRecords(graph, again);
    }
    ReadGraphRunsRecords(lines);
    for (const bool live : {false, true}) {
        for (int version = 1; version <= DesktopWrittenVersion; ++version) {
            TKeptWindows windows;
            windows.Live = live;
            // No other block is split off, so nothing is written to this folder.
            TDesktop desktop(windows, QStringLiteral("/nonexistent/Default Settings"));
            desktop.ReadSection(lines, version, false, false);
            QStringList again;
            desktop.WriteSection(again);
        }
    }
    return 0;
}
