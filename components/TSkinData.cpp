/*
 * Records whether the skin is on and supplies the default table of control classes and their
 * kinds. Switching only changes the flag; no signal is emitted.
 */
#include "TSkinData.h"

TSkinData::TSkinData(QObject *parent)
    : QObject(parent)
{
}

void TSkinData::setActive(bool on)
{
    if (m_active == on)
        return;
    m_active = on;
}

QStringList TSkinData::defaultSkin3rd()
{
    return {
        QStringLiteral("TRzBitbtn=bitbtn"),
        QStringLiteral("TPushButton=button"),
        QStringLiteral("TTabWidget=tab"),
        QStringLiteral("TGroupBox=groupbox"),
        QStringLiteral("TProgressBar=progress"),
        QStringLiteral("TToolBar=toolbar"),
    };
}
