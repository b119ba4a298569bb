#pragma once
// TElidedLabel: a label that never asks its layout for more width than the layout can give.
// A line too long for the label's width is drawn shortened in the middle with "…", so both the
// start and the end of a path or port name stay readable, and the whole text is its tooltip.
// Code keeps writing the full text with setText; only the drawing is shortened.
#include <QLabel>

class TElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    // The text as drawn at the present width, line by line.
    QString ShownText() const;
    bool Elided() const { return ShownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
