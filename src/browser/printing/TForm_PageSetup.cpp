/*
 * A dialog that edits the orientation and margins of a page layout in millimetres. The constructor
 * fills the controls from a layout and remembers its margins; after acceptance the caller asks for
 * a new layout built from the controls and whether a margin differs from the remembered ones. The
 * layout passed in is never modified.
 */
#include "TForm_PageSetup.h"

#include <QApplication>
#include <QPushButton>

#include "ui_TForm_PageSetup.h"

TForm_PageSetup::TForm_PageSetup(const QPageLayout &layout, bool fromPage, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm_PageSetup>())
{
    ui->setupUi(this);
    setWindowIcon(QApplication::windowIcon());
    ui->Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    ui->Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(ui->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    (layout.orientation() == QPageLayout::Landscape ? ui->Radio_Landscape : ui->Radio_Portrait)->setChecked(true);
    // Kept as the layout has them, before the spin boxes can round or limit them, for
    // marginsChanged() to compare with.
    m_shown = layout.margins(QPageLayout::Millimeter);
    ui->Spin_Top->setValue(m_shown.top());
    ui->Spin_Bottom->setValue(m_shown.bottom());
    ui->Spin_Left->setValue(m_shown.left());
    ui->Spin_Right->setValue(m_shown.right());
    // Margins wider than the paper cannot be laid out: at most 40 % of it on each side.
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    // The shorter side decides, so the limit suits both orientations: A4 gives 210 * 0.4 = 84 mm.
    // Setting the maximum also lowers a value already above it.
    const qreal most = qMin(paper.width(), paper.height()) * 0.4;
    for (QDoubleSpinBox *box : {ui->Spin_Top, ui->Spin_Bottom, ui->Spin_Left, ui->Spin_Right})
        box->setMaximum(most);
    ui->Label_Note->setText(fromPage ? QStringLiteral("页边距为网页指定的边距；修改后以此处为准。") : QString());
    ui->Label_Note->setVisible(fromPage);
    ui->Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
}

TForm_PageSetup::~TForm_PageSetup() = default;

QPageLayout TForm_PageSetup::chosen(const QPageLayout &layout) const
{
    QPageLayout result = layout;
    // The units come first, so that the numbers set below are read as millimetres. The paper size
    // stays that of `layout`.
    result.setUnits(QPageLayout::Millimeter);
    result.setOrientation(ui->Radio_Landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A layout refuses margins below its minimum, so the minimum is cleared before the chosen ones
    // are set.
    result.setMinimumMargins(QMarginsF());
    result.setMargins(QMarginsF(ui->Spin_Left->value(), ui->Spin_Top->value(), ui->Spin_Right->value(),
                                ui->Spin_Bottom->value()));
    return result;
}

bool TForm_PageSetup::marginsChanged() const
{
    const QMarginsF now(ui->Spin_Left->value(), ui->Spin_Top->value(), ui->Spin_Right->value(), ui->Spin_Bottom->value());
    // Tolerates a spin box's rounding: 12.73 mm held as 12.7 differs by 0.03 and counts as
    // untouched, 12.8 differs by 0.07 and counts as changed.
    auto differs = [](qreal a, qreal b) { return qAbs(a - b) >= 0.05; };
    return differs(now.left(), m_shown.left()) || differs(now.top(), m_shown.top())
           || differs(now.right(), m_shown.right()) || differs(now.bottom(), m_shown.bottom());
}
