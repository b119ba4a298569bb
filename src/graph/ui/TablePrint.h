#pragma once
// Prints a table widget's shown rows as a ruled table, columns as wide as their texts, new
// pages as needed, centred across the page.
class QPainter;
class QPrinter;
class QRect;
class QTableWidget;

void PrintTable(const QTableWidget &table, QPrinter &printer);
// The same with a painter already on the printer, from a new page's `page` rectangle on (one
// job printing several windows).
void PrintTable(const QTableWidget &table, QPrinter &printer, QPainter &painter, const QRect &page);
