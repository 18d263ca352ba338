/*
 * Hands out a new print handler for the view at each call.
 */
#include "TPrintingPlugin.h"

#include "TPrintHandler.h"

TViewPrinter *TPrintingPlugin::createPrinter(QWebEngineView *view)
{
    return new TPrintHandler(view);
}
