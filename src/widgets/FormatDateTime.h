#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

// Status-bar clock: 2008年3月5日 14:07:09
inline constexpr char16_t ClockFormat[] = u"yyyy\"年\"m\"月\"d\"日\" hh\":\"mm\":\"ss";

// Delphi-like pattern: yyyy yy m mm d dd h hh m mm (minutes after an hour token) s ss,
// case-insensitive; "text" and 'text' are literal; everything else is copied unchanged.
// 24-hour only. Fields of an invalid date or time are written as 0.
QString FormatDateTime(QStringView pattern, const QDateTime &dateTime);
