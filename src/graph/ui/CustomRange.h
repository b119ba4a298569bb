#pragma once
// TCustomRange: typed limits for the custom graph's X axis and its visible Y axes, one page per
// Y axis; "Apply" sets what reads, says what does not (ApplyRanges), and closing with changes
// not applied asks first.
#include "graph/model/CustomGraph.h"

#include <QDialog>

#include <array>

class QAction;
class QLineEdit;
class QTabWidget;
class TCustomGraph;

class TCustomRange : public QDialog
{
    Q_OBJECT
public:
    explicit TCustomRange(TCustomGraph &graph);

    QLineEdit *Edit(const char *name) const;
    QAction *ApplyItem() const { return Apply_Item; }
    QTabWidget *Pages() const { return FPages; }
    void Apply();
    // Closes, asking first while changes are not applied; false when the user stays.
    bool TryClose();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TCustomGraph &FGraph;
    QTabWidget *FPages = nullptr;
    QAction *Apply_Item = nullptr;
    bool FForceClose = false;
    // What each axis opened on: 0 the X axis, n the Y axis of page n.
    std::array<TRangeTexts, CustomYAxisCount + 1> FShown;
};
