#pragma once
// TMathsChannel ("Maths Channel"): where the user writes the five maths formulas. Opened by the
// graph module's "Generate New Channel" (formula 1 only: "Generate Channel" makes it a new
// extra channel of the file) or by the report generator ("Apply" stores all five, which the
// report evaluates at every sample). One window at a time; it closes itself after either
// command. The formulas, their parsing and the generation are graph/analysis/MathsChannel.
#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TShell;
struct TParsedFormula;
struct TGraphSeams;
struct TServices;

class TMathsChannelWindow : public QDialog
{
    Q_OBJECT
public:
    // `graph`, when given, tells whether the main run is a section of the working copy.
    TMathsChannelWindow(TShell &shell, bool forReport, QWidget *owner,
                        const TGraphSeams *graph = nullptr);
    ~TMathsChannelWindow() override;

    // The open window, null while closed.
    static TMathsChannelWindow *Instance();

    // Asks for a text (prompt, current text); nullopt when cancelled. An input box unless
    // replaced.
    std::function<std::optional<QString>(const QString &prompt, const QString &text)> AskText;

    QLineEdit *Expression(int n) const { return FTabs[size_t(n - 1)].Expression; }
    QCheckBox *Accumulative(int n) const { return FTabs[size_t(n - 1)].Accumulative; }
    QListWidget *Variables() const { return FList; }
    bool ForReport() const { return FForReport; }
    // Inserts at the caret of the current formula.
    void Insert(const QString &text);
    // "Generate Channel": formula 1 into a new extra channel; false when nothing was made.
    bool GenerateChannel();
    // "Apply": the report generator's five formulas.
    void Apply();
    // "Save Formula" and a library item.
    void SaveFormula();
    void UseLibraryFormula(const QString &caption);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct TTab {
        QWidget *Page = nullptr;
        QLineEdit *Expression = nullptr;
        QCheckBox *Accumulative = nullptr;
        QLineEdit *Smooth = nullptr;
        QPushButton *RateOfChange = nullptr;
        bool ListEnabled = true;
    };
    void BuildMenus(QMenu *menu);
    void FillLibrary();
    void FillMemoryStores();
    void ShowStored();
    void SetCurrent(int n);
    void RateOfChangeClicked(int n);
    void ClearExpression();
    void LockForRateOfChange(int n);
    bool ParseInto(int n, TParsedFormula &parsed);
    void Closing();

    TShell &FShell;
    const TGraphSeams *FGraph;
    bool FForReport;
    int FCurrent = 1;
    std::array<TTab, 5> FTabs;
    QTabWidget *PageControl1 = nullptr;
    QListWidget *FList = nullptr;
    QRadioButton *FRadians = nullptr;
    QRadioButton *FDegrees = nullptr;
    QWidget *FTrigPanel = nullptr;
    QMenu *FUserDefined = nullptr;
    QMenu *FMemStore = nullptr;
    QAction *FAbort = nullptr;
    bool FCancelled = false;
    bool FGenerating = false;
};

// Opens the window, or brings the open one forward; the graph's and the report's entry point
// (TGraphSeams::ShowMathsChannel). Refuses with "No file loaded" when the working copy has no
// file and the caller works on a file.
void ShowMathsChannelWindow(TShell &shell, bool forReport, QWidget *owner,
                            const TGraphSeams *graph = nullptr);
void InstallMathsChannelWindow(TServices &services, TShell &shell);
// The graph module's "Generate New Channel" item, added to its menu.
void AddGenerateChannelItem(QMenu &menu, TShell &shell, const TGraphSeams &graph);
