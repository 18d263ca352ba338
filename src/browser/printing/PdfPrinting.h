#pragma once

#include <functional>

class QByteArray;
class QObject;
class QPrinter;
class QString;

// Prints the engine's PDF as it is where the system takes PDF jobs: to a PDF file when the user
// chose one, else to the printer through CUPS with the copies, collation, duplex and colour chosen
// in the print dialog. Only where there is no CUPS are the pages drawn onto the printer, at its
// resolution. `done` is called once, in `context`'s thread, with an empty text on success or
// what went wrong; never after `context` is gone.
void PrintPdf(const QByteArray &pdf, QPrinter *printer, QObject *context,
              const std::function<void(const QString &error)> &done);

// Writes the PDF to `fileName` whole or not at all; empty on success, else what went wrong.
QString WritePdfFile(const QByteArray &pdf, const QString &fileName);
