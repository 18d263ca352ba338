#pragma once

#include <QDialog>
#include <QPageLayout>

#include <memory>

namespace Ui {
class TForm_PageSetup;
}

// The preview's page setup: orientation and margins, all of which the engine lays the page out
// for, so the preview and the job both follow them. Nothing is offered that the preview could
// not show (pages per sheet, scaling); the paper is chosen in the preview itself.
class TForm_PageSetup final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_PageSetup)

public:
    // `fromPage`: the margins shown are the page's own @page ones.
    TForm_PageSetup(const QPageLayout &layout, bool fromPage, QWidget *parent);
    ~TForm_PageSetup() override;

    // `layout` with the orientation and margins chosen here.
    QPageLayout chosen(const QPageLayout &layout) const;
    // The user changed a margin (the page's own ones then no longer count).
    bool marginsChanged() const;

private:
    std::unique_ptr<Ui::TForm_PageSetup> ui;
    QMarginsF m_shown;
};
