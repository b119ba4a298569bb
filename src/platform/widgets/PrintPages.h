#pragma once
// The pages of one print job. A command that prints several parts draws them all with one
// painter: a painter per part starts a job each, and printed into a file each job replaces the
// one before.
#include <QPageLayout>
#include <QRect>

#include <optional>

class QPainter;
class QPrinter;

// Begins the job on its first page, or starts the next page, in `orientation`. Returns the
// page's printable area from the origin, in which the painter then draws; nothing when the job
// cannot begin or the page cannot be added (the caller stops printing).
std::optional<QRect> NextPrintPage(QPainter &painter, QPrinter &printer,
                                   QPageLayout::Orientation orientation);
