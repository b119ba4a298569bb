#pragma once
// Prints a table widget's shown rows as a ruled table, columns as wide as their texts, new
// pages as needed, centred across the page.
class QPrinter;
class QTableWidget;

void PrintTable(const QTableWidget &table, QPrinter &printer);
