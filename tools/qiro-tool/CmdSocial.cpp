// The social commands: the QR code picture the social sheet shows, and the
// maker's links and texts as the sheets resolve them from the settings.
#include "Tool.h"

#include "core/AppLocalization.h"
#include "imaging/QrCode.h"
#include "views/settings/SocialRules.h"

#include <QBuffer>
#include <QSaveFile>

namespace {

// Registers two commands that give the social sheets' results as a file or as text. One turns a
// text into a QR picture and saves it as PNG; the other reads the maker's accounts once, passes
// them through the social rules and prints a labelled line for each result. Both check their
// arguments before doing any work.
tool::ToolCommand qrCommand("qr", "TEXT OUT.png  the QR code of TEXT as the social sheet draws it (176 x 176 PNG)",
                            [](const QStringList &args) {
    if (args.size() != 2)
        return tool::fail(QStringLiteral("usage: qr TEXT OUT.png"));
    const std::optional<QImage> picture = QrCode::picture(args[0]);
    // An empty text and one that is too long both come back as no picture, so the input itself
    // decides which message is shown.
    if (!picture)
        return tool::fail(args[0].isEmpty() ? QStringLiteral("an empty text has no QR code")
                                            : QStringLiteral("the text does not fit in a QR code"));
    // Encoding into memory first means that a failed encoding never touches the target, and it
    // gives the exact size to check the write against.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture->save(&buffer, "PNG"))
        return tool::fail(QStringLiteral("could not encode the picture"));
    // Written whole or not at all.
    QSaveFile file(args[1]);
    // The steps run in order and stop at the first failure. Without a successful commit, QSaveFile
    // drops its temporary file and leaves an existing OUT.png as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return tool::fail(QStringLiteral("cannot write %1: %2").arg(args[1], file.errorString()));
    return 0;
});

QString socialValueOrNone(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("none") : value;
}

QString socialLinkOrNone(const std::optional<QUrl> &url)
{
    // Only a missing link becomes `none`. Full encoding keeps spaces and non-ASCII characters
    // percent-encoded in the printed link.
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("none");
}

tool::ToolCommand
    linksCommand("links",
                 "[--lang en|zh]  the share link, primary profile, QR text, copy text and footer label the sheets use",
                 [](const QStringList &input) {
    QStringList args = input;
    const QString lang = tool::takeOption(args, QStringLiteral("--lang"));
    if (!args.isEmpty() || (!lang.isEmpty() && lang != QLatin1String("en") && lang != QLatin1String("zh")))
        return tool::fail(QStringLiteral("usage: links [--lang en|zh]"));
    const bool isEnglish = lang.isEmpty() ? AppLocalization::isEnglishCurrent() : lang == QLatin1String("en");
    const MakerAccounts accounts = MakerAccounts::read();
    tool::out() << "share link: " << socialLinkOrNone(SocialRules::shareLink(accounts, isEnglish)) << '\n'
                << "primary profile: " << socialLinkOrNone(SocialRules::primaryProfile(accounts, isEnglish)) << '\n'
                << "QR text: " << socialValueOrNone(SocialRules::qrText(accounts, isEnglish)) << '\n'
                << "copy text: " << socialValueOrNone(SocialRules::copyText(accounts, isEnglish)) << '\n'
                << "footer label: " << socialValueOrNone(SocialRules::rowTitle(accounts, isEnglish)) << '\n';
    return 0;
    });

} // namespace
