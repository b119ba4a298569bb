#pragma once
// TPositionCursorStyleForm: the pointer style and colour of each run's cursor on the map. OK
// writes them into the graph model and restyles the cursors of the loaded runs; Cancel changes
// nothing.
#include <QDialog>

#include <array>

class QComboBox;
class QPushButton;
class TGraphMenu;

class TPositionCursorStyleForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPositionCursorStyleForm(TGraphMenu &menu, QWidget *parent = nullptr);

    std::array<QComboBox *, 4> ComboBoxes{};
    std::array<QPushButton *, 4> Colours{};
    // The colour a button shows (0x00BBGGRR).
    uint32_t ColourOf(int run) const;
    void SetColour(int run, uint32_t bgr);
    void BitBtn1Click();

private:
    void Colour1Click(int run);

    TGraphMenu &FMenu;
    std::array<uint32_t, 4> FColours{};
};
