/*
 * Turns a skin document into a theme value by laying whatever the document gives over the defaults
 * that a fresh theme already holds. Three tables pair JSON keys with pointers to members, and the
 * loader walks each table, not the document, so keys without a row are ignored. Failures are only
 * logged at debug level, so a caller always gets a usable theme and no error result.
 */
#include "TSkinTheme.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "SkinLog.h"

namespace {

using Colours = TSkinTheme::Colours;
using Metrics = TSkinTheme::Metrics;
using Images = TSkinTheme::Images;

struct ColourField
{
    const char *name;
    QColor Colours::*member;
};

// A colour can be set from a skin only if it has a row here. The key menuGutter also appears among
// the metrics without a clash, because each table is looked up in its own JSON object.
constexpr ColourField ColourFields[] = {
    {"text", &Colours::text},
    {"textDisabled", &Colours::textDisabled},
    {"face", &Colours::face},
    {"frame", &Colours::frame},
    {"captionActiveTop", &Colours::captionActiveTop},
    {"captionActiveBottom", &Colours::captionActiveBottom},
    {"captionInactiveTop", &Colours::captionInactiveTop},
    {"captionInactiveBottom", &Colours::captionInactiveBottom},
    {"captionText", &Colours::captionText},
    {"captionTextInactive", &Colours::captionTextInactive},
    {"captionButtonHot", &Colours::captionButtonHot},
    {"captionButtonDown", &Colours::captionButtonDown},
    {"closeButtonHot", &Colours::closeButtonHot},
    {"closeButtonDown", &Colours::closeButtonDown},
    {"borderActive", &Colours::borderActive},
    {"borderActiveOuter", &Colours::borderActiveOuter},
    {"borderActiveInner", &Colours::borderActiveInner},
    {"borderInactive", &Colours::borderInactive},
    {"borderInactiveOuter", &Colours::borderInactiveOuter},
    {"borderInactiveInner", &Colours::borderInactiveInner},
    {"buttonTop", &Colours::buttonTop},
    {"buttonBottom", &Colours::buttonBottom},
    {"buttonHotTop", &Colours::buttonHotTop},
    {"buttonHotBottom", &Colours::buttonHotBottom},
    {"buttonDownTop", &Colours::buttonDownTop},
    {"buttonDownBottom", &Colours::buttonDownBottom},
    {"menuBackground", &Colours::menuBackground},
    {"menuGutter", &Colours::menuGutter},
    {"menuHighlight", &Colours::menuHighlight},
    {"menuSeparator", &Colours::menuSeparator},
    {"barTop", &Colours::barTop},
    {"barBottom", &Colours::barBottom},
    {"panelBorder", &Colours::panelBorder},
    {"tabInactive", &Colours::tabInactive},
    {"progressTop", &Colours::progressTop},
    {"progressBottom", &Colours::progressBottom},
};

struct MetricField
{
    const char *name;
    int Metrics::*member;
};

constexpr MetricField MetricFields[] = {
    {"border", &Metrics::border},
    {"captionHeight", &Metrics::captionHeight},
    {"captionIcon", &Metrics::captionIcon},
    {"captionButtonWidth", &Metrics::captionButtonWidth},
    {"captionButtonHeight", &Metrics::captionButtonHeight},
    {"captionButtonGap", &Metrics::captionButtonGap},
    {"radius", &Metrics::radius},
    {"menuItemHeight", &Metrics::menuItemHeight},
    {"menuGutter", &Metrics::menuGutter},
};

struct ImageField
{
    const char *name;
    QIcon Images::*member;
};

constexpr ImageField ImageFields[] = {
    {"minimise", &Images::minimise},
    {"maximise", &Images::maximise},
    {"restore", &Images::restore},
    {"close", &Images::close},
};

// "#RRGGBB" or "#RRGGBBAA" (alpha last, as in CSS).
QColor parseColour(const QString &text)
{
    // QColor itself reads nine characters as #AARRGGBB, so the alpha-last form has to be split by
    // hand. "#FF000080" becomes red from "#FF0000" with alpha 0x80, that is 128. Other text goes
    // to QColor whole, and an empty string gives an invalid colour, which the loader relies on.
    if (text.size() == 9 && text.startsWith(u'#')) {
        QColor colour(text.left(7));
        colour.setAlpha(text.mid(7).toInt(nullptr, 16));
        return colour;
    }
    return QColor(text);
}

} // namespace

// Reads and parses the resource again on every call, as nothing is cached here.
TSkinTheme TSkinTheme::builtIn()
{
    return load(QStringLiteral(":/skin/quornel.skin"));
}

TSkinTheme TSkinTheme::load(const QString &resourcePath)
{
    TSkinTheme theme;
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcSkin).noquote() << "skin theme" << resourcePath << "not loaded:" << file.errorString()
                                  << "- drawn with the default look";
        return theme;
    }
    QJsonParseError error;
    // A failed parse yields a null document, whose object is empty. The lookups below then find
    // nothing and the defaults stay, so no early return is needed after logging.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError)
        qCDebug(lcSkin).noquote() << "skin theme" << resourcePath << "not loaded:" << error.errorString() << "at"
                                  << error.offset << "- drawn with the default look";
    theme.name = root.value(QLatin1String("name")).toString();

    const QJsonObject colours = root.value(QLatin1String("colours")).toObject();
    for (const ColourField &f : ColourFields) {
        const QColor c = parseColour(colours.value(QLatin1String(f.name)).toString());
        // A missing key arrives as an empty string and so as an invalid colour; assigning it would
        // wipe out the default.
        if (c.isValid())
            theme.colours.*f.member = c;
    }
    const QJsonObject metrics = root.value(QLatin1String("metrics")).toObject();
    for (const MetricField &f : MetricFields) {
        const QJsonValue v = metrics.value(QLatin1String(f.name));
        // The type check matters because toInt gives 0 for a missing key or a string such as "30",
        // and that would replace the default.
        if (v.isDouble())
            theme.metrics.*f.member = v.toInt();
    }
    // QIcon picks up "name@2x.png" beside "name.png" for high-density screens.
    const QString folder = QFileInfo(resourcePath).path() + u'/';
    const QJsonObject images = root.value(QLatin1String("images")).toObject();
    for (const ImageField &f : ImageFields) {
        // Names are relative to the document: "close.png" in :/skin/quornel.skin becomes
        // :/skin/close.png. An image left out stays a null icon.
        const QString file = images.value(QLatin1String(f.name)).toString();
        if (!file.isEmpty())
            theme.images.*f.member = QIcon(folder + file);
    }
    return theme;
}
