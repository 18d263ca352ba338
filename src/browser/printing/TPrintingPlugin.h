#pragma once

#include <QObject>

#include "TPrintPlugin.h"

// The printing plugin: the program loads it at the first print (TPrintCommands), so that Qt Pdf,
// the print server's library and qpdf are not loaded at start.
class TPrintingPlugin final : public QObject, public TPrintPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TPrintPlugin_iid)
    Q_INTERFACES(TPrintPlugin)

public:
    TViewPrinter *createPrinter(QWebEngineView *view) override;
};
