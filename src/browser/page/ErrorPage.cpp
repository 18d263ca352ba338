/*
 * Turns a failed page load into a page the user can read. ErrorKindOf reduces an engine error code
 * or HTTP status to an ErrorKind, which selects a row of Chinese texts; ErrorPageHtml puts that
 * row, the host, the address and the code into an HTML template from the program's resources. The
 * two script functions only build JavaScript as text, one to write a finished page over the
 * engine's error document, the other to restart the countdown on a page already shown. Nothing is
 * kept between calls.
 */
#include "ErrorPage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <array>

namespace {

// The heading and `what` go through withHost, so %1 works in both; `advice` is inserted as it
// stands, and a %1 there would be shown literally.
struct ErrorText
{
    ErrorKind kind;
    const char *heading; // %1: the host
    const char *what;
    const char *advice;
};

// clang-format off
const std::array ErrorTexts{
    ErrorText{ErrorKind::Refused, "%1 拒绝了连接请求",
              "服务器没有接受连接：它可能没有运行，或者正在重新启动。",
              "请稍候再试。如果一直如此，请联系系统管理员，确认服务器已经启动。"},
    ErrorText{ErrorKind::Unreachable, "无法连接到 %1",
              "网络无法到达这台服务器，或者此计算机没有连接网络。",
              "请检查网络连接（网线、无线网络）。如果其他地址也打不开，请联系网络管理员。"},
    ErrorText{ErrorKind::NameNotResolved, "找不到服务器 %1",
              "无法查到这个服务器名称对应的地址（DNS）。",
              "请检查网络连接。如果一直如此，请联系系统管理员，确认服务器的名称和 DNS 设置。"},
    ErrorText{ErrorKind::TimedOut, "%1 的响应时间过长",
              "服务器接受了连接，但长时间没有答复。",
              "服务器可能正忙或出现了故障。请稍候再试；如果一直如此，请联系系统管理员。"},
    ErrorText{ErrorKind::ProxyFailed, "无法连接到代理服务器",
              "此程序通过代理服务器访问 %1，但代理服务器没有答复。",
              "请联系网络管理员，确认代理服务器在运行。代理服务器的设置来自环境变量 http_proxy、https_proxy 和 no_proxy。"},
    ErrorText{ErrorKind::ProxySignIn, "代理服务器要求登录",
              "访问 %1 要经过的代理服务器要求用户名和密码，登录没有完成。",
              "请按“重试”再次登录。如果不知道用户名和密码，请联系网络管理员。"},
    ErrorText{ErrorKind::TooManyRedirects, "%1 重定向的次数过多",
              "服务器一再把此页面转到其他地址，页面无法打开。",
              "这通常是服务器设置的问题，请联系系统管理员。"},
    ErrorText{ErrorKind::CertificateUntrusted, "%1 的证书不受信任",
              "服务器的证书不是由此计算机信任的证书颁发机构签发的（例如单位自己的证书颁发机构）。为了安全，此页面不会打开。",
              "管理员：请把单位的根证书导入用户的 NSS 证书数据库 ~/.pki/nssdb（certutil，在 libnss3-tools 软件包中），然后重新启动此程序："},
    ErrorText{ErrorKind::CertificateExpired, "%1 的证书已过期",
              "服务器的证书已经过了有效期。为了安全，此页面不会打开。",
              "管理员：请为服务器换上有效的证书。也请检查此计算机的日期和时间是否正确。"},
    ErrorText{ErrorKind::CertificateNotYetValid, "%1 的证书尚未生效",
              "服务器的证书的有效期还没有开始。为了安全，此页面不会打开。",
              "请检查此计算机的日期和时间是否正确。管理员：请检查服务器证书的有效期。"},
    ErrorText{ErrorKind::CertificateWrongName, "%1 的证书属于其他名称",
              "服务器出示的证书不是为这个名称签发的。为了安全，此页面不会打开。",
              "管理员：请为服务器换上签发给这个名称的证书，或者用证书上的名称访问它。"},
    ErrorText{ErrorKind::Certificate, "%1 的证书有问题",
              "服务器的证书无效。为了安全，此页面不会打开。",
              "请联系系统管理员，检查服务器的证书。"},
    ErrorText{ErrorKind::ServerUnavailable, "%1 暂时无法处理请求",
              "服务器答复它暂时不可用，它可能正在重新启动。",
              "请稍候。如果一直如此，请联系系统管理员。"},
    ErrorText{ErrorKind::ServerError, "%1 无法显示此页面",
              "服务器答复了一个错误，没有发送页面。",
              "请检查地址是否正确。如果一直如此，请联系系统管理员。"},
    ErrorText{ErrorKind::ConnectionClosed, "%1 意外地关闭了连接",
              "服务器没有答复就关闭了连接，它可能正在重新启动。",
              "请稍候再试。如果一直如此，请联系系统管理员。"},
    ErrorText{ErrorKind::CutOff, "%1 的页面没有完整收到",
              "连接在页面传完之前断开了。",
              "请稍候再试。如果一直如此，请联系系统管理员。"},
    ErrorText{ErrorKind::Other, "无法打开 %1 的页面",
              "加载页面时出错。",
              "请稍候再试。如果一直如此，请联系系统管理员。"},
};
// clang-format on

// The table's text with the host put in, where it names one.
QString withHost(const char *text, const QString &host)
{
    const QString filled = QString::fromUtf8(text);
    // Some texts have no %1, such as the heading for ProxySignIn, and QString::arg logs a warning
    // when it finds no marker to fill.
    return filled.contains(QLatin1String("%1")) ? filled.arg(host) : filled;
}

const ErrorText &textOf(ErrorKind kind)
{
    for (const ErrorText &text : ErrorTexts)
        if (text.kind == kind)
            return text;
    // A kind without a row gets the last one, so the row for Other has to stay at the end of the
    // table; the order of the rest is free.
    return ErrorTexts.back();
}

// The commands an administrator runs to trust the organisation's CA, for the user the program runs as.
const QString TrustCommand = QStringLiteral(
    "certutil -d sql:$HOME/.pki/nssdb -N --empty-password\n"
    "certutil -d sql:$HOME/.pki/nssdb -A -t \"C,,\" -n \"单位根证书\" -i 单位根证书.pem");

} // namespace

// The flag decides how the number is read, and a status returns before the sign is touched. With
// it set, 503 gives ServerUnavailable, 407 ProxySignIn, and a status not singled out, such as 404,
// ServerError.
ErrorKind ErrorKindOf(int code, bool httpStatus, bool notYetValid)
{
    if (httpStatus) {
        if (code == 407)
            return ErrorKind::ProxySignIn;
        if (code == 502 || code == 503 || code == 504)
            return ErrorKind::ServerUnavailable;
        return ErrorKind::ServerError;
    }
    // Some versions report the engine's codes as positive numbers.
    code = code > 0 ? -code : code;
    // The code is negative or zero by now, so 105 and -105 both give NameNotResolved.
    switch (code) {
    case -102:
        return ErrorKind::Refused;
    case -104:
    case -106:
    case -109:
    case -12:
    case -21:
        return ErrorKind::Unreachable;
    case -105:
    case -137:
        return ErrorKind::NameNotResolved;
    case -7:
    case -118:
        return ErrorKind::TimedOut;
    case -111:
    case -130:
    case -115:
        return ErrorKind::ProxyFailed;
    case -127:
    case -323:
        return ErrorKind::ProxySignIn;
    case -310:
        return ErrorKind::TooManyRedirects;
    case -200:
        return ErrorKind::CertificateWrongName;
    case -201:
        // One code covers both ends of the validity period, so the caller's flag picks the text;
        // it has no effect on other codes.
        return notYetValid ? ErrorKind::CertificateNotYetValid : ErrorKind::CertificateExpired;
    case -202:
        return ErrorKind::CertificateUntrusted;
    case -100:
    case -101:
    case -103:
    case -324:
        return ErrorKind::ConnectionClosed;
    case -354:
    case -355:
        return ErrorKind::CutOff;
    // Codes not listed go on to the range test: -207 gives the general Certificate, while -300
    // lies just outside and gives Other. Certificate codes with their own texts must be matched
    // before that test.
    default:
        break;
    }
    // The engine's certificate errors are -200 to -299.
    if (code <= -200 && code > -300)
        return ErrorKind::Certificate;
    return ErrorKind::Other;
}

QString ErrorHeading(ErrorKind kind, const QString &host)
{
    return withHost(textOf(kind).heading, host);
}

QString ErrorPageHtml(const LoadFailure &failure)
{
    QFile file(QStringLiteral(":/pages/error.html"));
    // If the template cannot be opened, the replacements below find nothing to fill and the result
    // is an empty string.
    QString html = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    const ErrorText &text = textOf(failure.kind);
    // An address without a host, such as a file: URL, is named by its whole display form instead.
    const QString host = failure.url.host().isEmpty() ? failure.url.toDisplayString() : failure.url.host();
    const QString heading = ErrorHeading(failure.kind, host);
    // Only this kind shows the import commands. They are escaped first and their line breaks
    // turned into tags afterwards; the other way round the tags would appear as text.
    const bool certificate = failure.kind == ErrorKind::CertificateUntrusted;
    // The sign tells the two sorts apart: 503 is shown as HTTP 503, -105 as 错误代码 -105, and 0 takes
    // the second form too.
    QString code = failure.code > 0 ? QStringLiteral("HTTP %1").arg(failure.code)
                                    : QStringLiteral("错误代码 %1").arg(failure.code);
    if (!failure.engineText.isEmpty() && failure.engineText.startsWith(QLatin1String("net::")))
        code += QStringLiteral("（%1）").arg(failure.engineText);
    // 重试 goes to web addresses only.
    const QString scheme = failure.url.scheme();
    const QString address = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                                ? failure.url.toString(QUrl::FullyEncoded)
                                : QString();
    // Only what the program wrote is markup; the address and the server's texts are text.
    const QList<std::pair<QString, QString>> fields{
        {QStringLiteral("{{TITLE}}"), heading.toHtmlEscaped()},
        {QStringLiteral("{{HEADING}}"), heading.toHtmlEscaped()},
        {QStringLiteral("{{WHAT}}"), withHost(text.what, host).toHtmlEscaped()},
        {QStringLiteral("{{ADVICE}}"), QString::fromUtf8(text.advice).toHtmlEscaped()},
        {QStringLiteral("{{COMMAND}}"),
         certificate ? QStringLiteral("<code id=\"command\">%1</code>")
                           .arg(TrustCommand.toHtmlEscaped().replace(u'\n', QLatin1String("<br>")))
                     : QString()},
        {QStringLiteral("{{ADDRESS}}"), address.toHtmlEscaped()},
        {QStringLiteral("{{RETRY}}"), QString::number(failure.retryInSeconds)},
        {QStringLiteral("{{CODE}}"), code.toHtmlEscaped()},
        {QStringLiteral("{{FORM}}"),
         failure.formSent ? QStringLiteral("<p id=\"form-note\">填写的内容没有发送出去。“重试”只重新打开此地址，不会再次提交；"
                                           "请返回上一页重新提交。</p>")
                          : QString()},
    };
    // Each pass replaces every occurrence in the page, so the template may use a field more than
    // once.
    for (const auto &[field, value] : fields)
        html.replace(field, value);
    return html;
}

QString ReplaceErrorDocumentScript(const QString &html)
{
    // JSON does the quoting, so quotes and line breaks in the page cannot end the script's literal
    // early. QJsonDocument holds an array or object at its top level, hence the one-element array
    // that the script opens with page[0]: a"b travels as ["a\"b"].
    const QByteArray literal = QJsonDocument(QJsonArray{html}).toJson(QJsonDocument::Compact);
    // The protocol is tested when the script runs, not when it is built, since another document
    // may have arrived in between. The script's value tells its caller whether the page was
    // written.
    return QStringLiteral("(function (page) {"
                          "  if (location.protocol !== 'chrome-error:') return false;"
                          "  document.open(); document.write(page[0]); document.close();"
                          "  return true;"
                          "})(%1)")
        .arg(QString::fromUtf8(literal));
}

QString RetryAgainScript(int seconds)
{
    // The engine's own error document has the same protocol, so the element retry-line is what
    // marks the program's page. The number is stored before the event is sent, so a listener reads
    // the new value.
    return QStringLiteral("(function () {"
                          "  if (location.protocol !== 'chrome-error:' || !document.getElementById('retry-line'))"
                          "    return false;"
                          "  document.body.dataset.retry = '%1';"
                          "  document.dispatchEvent(new Event('retryagain'));"
                          "  return true;"
                          "})()")
        .arg(seconds);
}
