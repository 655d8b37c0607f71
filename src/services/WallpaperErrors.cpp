/*
 * Builds the wallpaper errors, each from a domain, a number and a text picked in Chinese or
 * English at the moment of the call. The functions only return the error and leave raising it to
 * the caller; eventText() shortens one to its domain and number. Numbers repeat between domains,
 * so only both together identify an error: 1 is a missing key in one domain and an unsafe id in
 * another.
 */
#include "services/WallpaperErrors.h"

#include "core/AppLocalization.h"

namespace WallpaperError {

QiroError make(Code code, int frameIndex)
{
    // Stays empty for a value without a case: the switch has no default, so a new Code needs its
    // text here.
    QString text;
    switch (code) {
    case sourceUnreadable:
        text = localized(QStringLiteral("无法读取 HEIC 图像源"), QStringLiteral("Unable to read HEIC image source"));
        break;
    // The only text that uses frameIndex, put in as given without adding one:
    // make(frameUndecodable, 0) speaks of frame 0. Both languages must keep the %1, since arg()
    // runs on whichever was picked.
    case frameUndecodable:
        text = localized(QStringLiteral("无法解码 HEIC 第 %1 帧"), QStringLiteral("Unable to decode HEIC frame %1"))
                   .arg(frameIndex);
        break;
    case stillNotCreated:
        text = localized(QStringLiteral("无法创建静态缓存图"), QStringLiteral("Unable to create static cache image"));
        break;
    case stillNotWritten:
        text = localized(QStringLiteral("写入静态缓存图失败"), QStringLiteral("Failed to write static cache image"));
        break;
    case invalidFile:
        text = localized(QStringLiteral("下载的壁纸文件异常或损坏，请稍后重试"),
                         QStringLiteral("Downloaded wallpaper file is invalid or corrupted. Please try again."));
        break;
    case importMissing:
        text = localized(QStringLiteral("本地导入的壁纸文件不存在，请重新导入"),
                         QStringLiteral("Imported local wallpaper file is missing. Please re-import."));
        break;
    case truncated:
        text = localized(QStringLiteral("壁纸文件下载不完整，请稍后重试"),
                         QStringLiteral("Wallpaper download was truncated. Please try again."));
        break;
    case nonImageResponse:
        text = localized(QStringLiteral("网络返回了非壁纸内容（可能被代理或认证页拦截），请稍后重试"),
                         QStringLiteral("Unexpected non-image response (possibly intercepted by proxy or portal). "
                                        "Please try again."));
        break;
    case tooManyRequests:
        text = localized(QStringLiteral("下载请求过于频繁，请稍等片刻再试"),
                         QStringLiteral("Too many download requests. Please wait a moment and try again."));
        break;
    }
    return QiroError(domain, code, text);
}

// The status is both the code and part of the text. A 429 made here differs from tooManyRequests
// by its domain: eventText() gives "Qiro.HTTP:429" for this one and "Qiro:429" for the other.
QiroError http(int status)
{
    return QiroError(httpDomain, status,
                     localized(QStringLiteral("壁纸服务器响应异常（HTTP %1），请稍后重试"),
                               QStringLiteral("Wallpaper server error (HTTP %1). Please try again."))
                         .arg(status));
}

// Names the setting and the length it needs, 128 hex digits for 64 bytes, but takes no argument,
// so the configured value does not end up in the text.
QiroError missingKey()
{
    return QiroError(
        configDomain, missingSigningKey,
        localized(QStringLiteral("未配置有效的下载签名密钥（config.signingKeyHex，128 位十六进制），无法获取下载地址"),
                  QStringLiteral("No valid download signing key is configured (config.signingKeyHex, "
                                 "128 hex digits); cannot get a download address.")));
}

QiroError unsafeID()
{
    return QiroError(inputDomain, unsafeWallpaperID,
                     localized(QStringLiteral("壁纸编号无效，无法保存它的文件"),
                               QStringLiteral("The wallpaper id is not valid; its file cannot be stored.")));
}

QiroError localFileRefused()
{
    return QiroError(inputDomain, localFileNotAllowed,
                     localized(QStringLiteral("云端目录不能指定本机文件作为壁纸"),
                               QStringLiteral("A catalog from the network cannot name a file on this computer.")));
}

QiroError pictureOutsideFolders()
{
    return QiroError(inputDomain, outsideFolders,
                     localized(QStringLiteral("壁纸图片不在 Qiro 的文件夹中，未设置"),
                               QStringLiteral("The picture is not in Qiro's folders; it was not set.")));
}

QString eventText(const QiroError &error)
{
    return error.domain + QLatin1Char(':') + QString::number(error.code);
}

} // namespace WallpaperError
