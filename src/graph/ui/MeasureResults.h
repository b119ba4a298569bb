#pragma once
// TGraphMeasure: the results of a graph measure, one page per loaded run ("Main Run", "Run 2",
// ...), computed from the measure records the chart filled when it opens and again for every
// measure completed while it is open; moving the cursors does not change them. Its submenu
// saves the main run's table (.csv or .txt), prints it, or closes the window; closing also
// ends the chart's measure band.
#include "graph/model/GraphMeasure.h"

#include <QWidget>

#include <functional>

class QMenu;
class QTabWidget;
class QTableWidget;
class TShell;

class TGraphMeasure : public QWidget
{
    Q_OBJECT
public:
    TGraphMeasure(TShell &shell, const TGraphModel &graph, TRunMeasures &measures,
                  const std::array<QString, GraphRunCount + 1> &runNames, bool wideScreen);
    ~TGraphMeasure() override;

    // Puts the measure just taken in place of the one shown (and saved).
    void ShowMeasure(const TGraphModel &graph, TRunMeasures &measures,
                     const std::array<QString, GraphRunCount + 1> &runNames);
    QMenu *NavigatorMenu() const { return Measure_SubMenu; }
    QTabWidget *Pages() const { return FPages; }
    // The table of a run 1..4; null when that run has no page.
    QTableWidget *Table(int run) const;
    const TMeasureTable &MainTable() const { return FMainTable; }
    // Writes the main run's table; .csv unless the name ends in .txt. False with the reason
    // in *error when the file cannot be written (an existing file is then left as it was).
    bool SaveTo(const QString &fileName, QString *error = nullptr) const;
    void Save();
    void Print();
    std::function<void()> Closed;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TShell &FShell;
    QTabWidget *FPages = nullptr;
    QMenu *Measure_SubMenu = nullptr;
    std::array<QTableWidget *, GraphRunCount + 1> FTables{};
    TMeasureTable FMainTable;
};
