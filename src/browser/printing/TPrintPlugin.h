#pragma once

#include <QtPlugin>

class QWebEngineView;
class TViewPrinter;

// What the printing plugin (src/browser/printing/) offers the program: the printing of a view.
class TPrintPlugin
{
public:
    virtual ~TPrintPlugin() = default;

    // The printing of `view`, owned by it.
    virtual TViewPrinter *createPrinter(QWebEngineView *view) = 0;
};

#define TPrintPlugin_iid "org.quornel.QuornelDemo.TPrintPlugin/1.0"
Q_DECLARE_INTERFACE(TPrintPlugin, TPrintPlugin_iid)
