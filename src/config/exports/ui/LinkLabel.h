#pragma once
// TLinkLabel: an underlined blue text with the hand cursor that opens its link through the
// shell when clicked with the left button. The link is kept without its scheme; the scheme
// comes from the link type.
#include <QLabel>
#include <QString>

class QUrl;
class TShell;

enum tLinkType {
    ltfile,
    ltftp,
    ltgopher,
    lthttp,
    lthttps,
    ltmailto,
    ltnews,
    lttelnet,
    ltwais,
};

// The full address: "http://" + link for the first five types, "mailto:" + link for the rest.
QString LinkAddress(tLinkType type, const QString &link);

class TLinkLabel : public QLabel
{
    Q_OBJECT
public:
    TLinkLabel(TShell &shell, QWidget *parent);

    tLinkType LinkType() const { return FLinkType; }
    void SetLinkType(tLinkType type) { FLinkType = type; }
    QString HyperLink() const { return FHyperLink; }
    // An empty caption becomes the link.
    void SetHyperLink(const QString &value);

protected:
    // The press is taken here and not passed on: the label raises no click of its own.
    void mousePressEvent(QMouseEvent *event) override;

private:
    TShell &FShell;
    tLinkType FLinkType = lthttp;
    QString FHyperLink;
};
