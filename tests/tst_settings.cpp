// The settings and social sheets: their rows and texts from plain values
// (per-display rows, library counts, update and refresh labels, share links,
// handles), the models over real services with a clipboard and a browser
// that only record (the language swap, the copy confirmations on a fake
// scheduler, a clipboard that refuses, Configure… presenting the rules
// sheet), the X logo's glyph and border, the QR code pictures, and the two
// sheets' windows offscreen.
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "doubles/FakePasteboard.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "engine/WallpaperManager.h"
#include "imaging/QrCode.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/MakerProfile.h"
#include "services/UpdateController.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"
#include "views/ViewModules.h"
#include "views/components/SymbolImageProvider.h"
#include "views/components/WindowController.h"
#include "views/components/XLogoView.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsRules.h"
#include "views/settings/SocialModel.h"
#include "views/settings/SocialRules.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <memory>

QIRO_IMPORT_VIEW_MODULES

namespace {

// One fixed UTC start time for the fixture's doubles, so nothing in these tests depends on the day
// or the time zone they run in.
const QDateTime kSettingsStart(QDate(2025, 4, 2), QTime(9, 0), QTimeZone::utc());

// Builds a catalog item with just the fields the counting rules are tested on. The id doubles as
// the title. A mode of nullopt stands for an item that names no mode, where the stage count has to
// decide what it is.
WallpaperItem wallpaper(const QString &id, std::optional<WallpaperMode> mode, int stageCount,
                        std::optional<QString> series = std::nullopt, bool imported = false)
{
    WallpaperItem item;
    item.id = id;
    item.title = id;
    item.mode = mode;
    item.stageCount = stageCount;
    item.series = series;
    // Written only for imports, so other items keep whatever WallpaperItem starts with.
    if (imported)
        item.isLocalImport = true;
    return item;
}

// The maker's values in the settings store of the current home; an absent
// key is removed.
void storeMakerValues(const QVariantMap &values)
{
    // This opens the store of whichever home is current, so a TempHome has to exist before the
    // call.
    Settings settings;
    // Goes through the full key list instead of the given map, so a second call in one test leaves
    // nothing of the first behind. An empty map therefore clears the maker completely.
    for (const QString &key :
         {MakerProfile::xProfileURLKey, MakerProfile::xHandleKey, MakerProfile::rednoteProfileURLKey,
          MakerProfile::rednoteAccountNameKey, MakerProfile::rednoteAccountNumberKey, MakerProfile::websiteURLKey,
          MakerProfile::privacyURLKey}) {
        if (values.contains(key))
            settings.setValue(key, values.value(key));
        else
            settings.remove(key);
    }
}

// Six of the seven maker keys. The privacy address is left out, so storing this map removes that
// key.
const QVariantMap kMaker{
    {MakerProfile::xProfileURLKey, "https://x.com/qiro"},
    {MakerProfile::xHandleKey, "qiro"},
    {MakerProfile::rednoteProfileURLKey, "https://www.xiaohongshu.com/user/profile/42"},
    {MakerProfile::rednoteAccountNameKey, "Qiro 壁纸"},
    {MakerProfile::rednoteAccountNumberKey, "95123456"},
    {MakerProfile::websiteURLKey, "https://qiro.example/"},
};

// Real services in a throw-away home (no catalog), the store on test
// doubles, and a clipboard and browser that only record.
struct SheetFixture : StoreDoubles
{
    // Declared ahead of the services so that it is destroyed after them. Members go in reverse
    // order, which also takes the store down before the catalog and the analytics it was built
    // beside.
    TempHome home;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<CatalogService> catalog;
    std::unique_ptr<WallpaperManager> store;
    std::unique_ptr<UpdateController> updates;
    AppLocalization l10n;
    FakePasteboard pasteboard;
    FakeURLOpener browser;

    // The members, home included, exist before this body runs, so the maker values land in the
    // temporary home. The services are then built in order of need: analytics comes before the
    // store, whose dependencies refer to it.
    explicit SheetFixture(int displayCount = 1) : StoreDoubles(kSettingsStart, displayCount)
    {
        // Set explicitly so that the expected English texts do not depend on the language of the
        // machine.
        l10n.setLanguage(AppLanguage::en);
        storeMakerValues(kMaker);
        analytics = std::make_unique<AnalyticsService>(clock, nullptr, false);
        CatalogServiceOptions options;
        options.clock = &clock;
        // A path inside the fresh home where no file is written, which is how the catalog stays
        // empty.
        options.builtInCatalogPath = home.filePath(QStringLiteral("none.json"));
        options.isDev = false;
        options.awaitStartLoad = true;
        catalog = std::make_unique<CatalogService>(options);
        store = std::make_unique<WallpaperManager>(dependencies(*analytics));
        // The update controller gets a browser double of its own. What it opens does not appear in
        // the fixture's browser, whose list the tests compare exactly.
        updates = std::make_unique<UpdateController>(std::make_unique<FakeUpdater>(), false,
                                                     std::make_unique<FakeURLOpener>());
    }

    // The list is positional and has to follow the field order of Services. The model goes on
    // working with the fixture's own objects, which is why a change to the store or the language
    // shows in it, so the fixture must outlive the model. Without a window controller the pointer
    // is null.
    SettingsModel::Services settingsServices(WindowController *windows = nullptr)
    {
        return {*catalog,
                *store,
                *updates,
                l10n,
                *analytics,
                appearance,
                pasteboard,
                browser,
                windows,
                false,
                QStringLiteral("device-1234")};
    }
    // Passes the fake scheduler, so confirmations run out when a test advances it and not in real
    // time. No manager is set here; a test that needs the store's status message in the social
    // sheet adds it.
    SocialModel::Services socialServices() { return {l10n, appearance, pasteboard, browser, scheduler}; }
};

// Flattens the rows into one string, so a data row can state the whole result and a failure prints
// it readably. Two rows give "Display 1=Fuji, Display 2=Unassigned"; an empty list gives an empty
// string.
QString rowsText(const QList<SettingsRules::DisplayRow> &rows)
{
    QStringList parts;
    for (const SettingsRules::DisplayRow &row : rows)
        parts.append(row.name + '=' + row.wallpaper);
    return parts.join(QLatin1String(", "));
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- the settings sheet's rows --------------------------------------------

    void perDisplayRows_data()
    {
        // An empty expected text means no rows at all: with a single display, even when
        // apply-to-all is off, and with several displays when it is on. Otherwise each display
        // gets a row, assigned or not.
        QTest::addColumn<int>("displays");
        QTest::addColumn<bool>("applyToAll");
        QTest::addColumn<bool>("isEnglish");
        QTest::addColumn<QString>("rows");
        QTest::newRow("one display") << 1 << false << true << "";
        QTest::newRow("apply to all") << 2 << true << true << "";
        QTest::newRow("assigned and unassigned")
            << 3 << false << true << "Display 1=Fuji, Display 2=Unassigned, Display 3=Unassigned";
        QTest::newRow("unassigned in Chinese") << 2 << false << false << "Display 1=富士, Display 2=跟随主屏/未指定";
    }
    void perDisplayRows()
    {
        QFETCH(int, displays);
        QFETCH(bool, applyToAll);
        QFETCH(bool, isEnglish);
        QFETCH(QString, rows);
        QList<DisplayTarget> targets;
        // Displays are numbered from 1, and the name is used for the first two fields alike, so
        // the lookup below can recognise "Display 1".
        for (int i = 1; i <= displays; ++i)
            targets.append(
                DisplayTarget{QStringLiteral("Display %1").arg(i), QStringLiteral("Display %1").arg(i), quint32(i)});
        QStringList asked;
        // Stands in for the store. It knows a wallpaper for the first display and returns nullopt
        // for the others, which the rules must turn into the unassigned text of the chosen
        // language. It also notes each name it is asked for.
        const auto assigned = [&](const QString &name) -> std::optional<QString> {
            asked.append(name);
            if (name == QLatin1String("Display 1"))
                return isEnglish ? QStringLiteral("Fuji") : QStringLiteral("富士");
            return std::nullopt;
        };
        QCOMPARE(rowsText(SettingsRules::displayRows(targets, applyToAll, assigned, isEnglish)), rows);
        // The store is asked by each display's name, in their order.
        if (!rows.isEmpty())
            QCOMPARE(asked.size(), displays);
    }

    void libraryCounts_data()
    {
        QTest::addColumn<QList<WallpaperItem>>("wallpapers");
        QTest::addColumn<bool>("classicOn");
        QTest::addColumn<int>("solar");
        QTest::addColumn<int>("classic");
        QTest::addColumn<QString>("english");
        // Two items shared by several rows: one plain solar wallpaper and one light/dark pair that
        // is not an import.
        const WallpaperItem solar = wallpaper("s", WallpaperMode::solar, 8);
        const WallpaperItem lightDark = wallpaper("a", WallpaperMode::appearance, 2);
        // An empty library still gives a line, with a zero in it, and having the classic feature
        // on does not change the wording while there is nothing classic to count.
        QTest::newRow("no catalog") << QList<WallpaperItem>() << true << 0 << 0
                                    << "0 original 4K solar-dynamic wallpapers";
        // With the feature off the light/dark item is dropped from both counts; it does not move
        // over to solar.
        QTest::newRow("classic feature off")
            << QList<WallpaperItem>{solar, lightDark} << false << 1 << 0 << "1 original 4K solar-dynamic wallpapers";
        // Neither item has a mode, so the stage count decides: "p" with one stage is counted
        // nowhere, and "q" with three stages counts as solar, which gives 1 and 0.
        QTest::newRow("no mode, one stage is static")
            << QList<WallpaperItem>{wallpaper("p", std::nullopt, 1), wallpaper("q", std::nullopt, 3)} << true << 1 << 0
            << "1 original 4K solar-dynamic wallpapers";
        QTest::newRow("imported light/dark is not classic")
            << QList<WallpaperItem>{solar, wallpaper("i", WallpaperMode::appearance, 2, std::nullopt, true)} << true
            << 1 << 0 << "1 original 4K solar-dynamic wallpapers";
        // Here "s" is the one solar item, while "a" and "ss" are classic: the series outranks the
        // solar mode as long as the feature is on. That gives 1 and 2, and the line switches to
        // its two-part form.
        QTest::newRow("solar with a series counts once, as classic")
            << QList<WallpaperItem>{solar, lightDark, wallpaper("ss", WallpaperMode::solar, 6, "classic_landmarks")}
            << true << 1 << 2 << "1 solar-dynamic + 2 classic Light/Dark 4K wallpapers";
        // The same series item with the feature off falls back to its mode, so both items are
        // solar and the count is 2 and 0.
        QTest::newRow("solar with a series, classic off, counts as solar")
            << QList<WallpaperItem>{solar, wallpaper("ss", WallpaperMode::solar, 6, "classic_landmarks")} << false << 2
            << 0 << "2 original 4K solar-dynamic wallpapers";
    }
    void libraryCounts()
    {
        QFETCH(QList<WallpaperItem>, wallpapers);
        QFETCH(bool, classicOn);
        QFETCH(int, solar);
        QFETCH(int, classic);
        QFETCH(QString, english);
        const SettingsRules::LibraryCounts counts = SettingsRules::libraryCounts(wallpapers, classicOn);
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // macro arguments.
        QCOMPARE(counts, (SettingsRules::LibraryCounts{solar, classic}));
        QCOMPARE(SettingsRules::libraryLine(counts, true), english);
    }

    void updateAndRefreshLabels_data()
    {
        // The labels are computed while the data rows are built, so the test body merely compares
        // two strings. For the update line, a version means an update is offered and nullopt means
        // up to date.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("update offered") << SettingsRules::updateLine(QStringLiteral("2.1"), true)
                                        << "Update v2.1 available · One-click in-app update";
        QTest::newRow("update offered, Chinese")
            << SettingsRules::updateLine(QStringLiteral("2.1"), false) << "发现新版本 v2.1，支持应用内一键更新";
        QTest::newRow("up to date") << SettingsRules::updateLine(std::nullopt, true)
                                    << "You're up to date · Supports in-app updates";
        QTest::newRow("loading") << SettingsRules::refreshLabel(true, true) << "Syncing...";
        QTest::newRow("loading, Chinese") << SettingsRules::refreshLabel(true, false) << "同步中...";
        QTest::newRow("idle") << SettingsRules::refreshLabel(false, true) << "Refresh Catalog";
    }
    void updateAndRefreshLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(label, expected);
    }

    // The rows follow the services while the sheet is open, and a control
    // that the service refuses shows the service's value.
    void rowsFollowTheServices()
    {
        // Two displays are needed, because a single one has no rows whatever the setting is.
        SheetFixture f(2);
        SettingsModel model(f.settingsServices());
        QCOMPARE(model.displayRows().size(), 0); // apply-to-all is on
        // The change goes to the store and not through the model, which has to show it on the next
        // read.
        f.store->setApplyToAllScreens(false);
        QCOMPARE(model.displayRows().size(), 2);
        QCOMPARE(model.displayRows().at(1).toMap().value("wallpaper").toString(), QString("Unassigned"));

        // The double refuses the next registration. The model must then report the real state,
        // off, and not the value that was just asked for.
        f.loginItem.failNextRegister();
        model.setLaunchAtLogin(true);
        // Waits while events run, since the registration need not have happened by the time the
        // setter returns. Checking the model before the attempt was made would prove nothing.
        QTRY_VERIFY(f.loginItem.registerCalls == 1);
        QVERIFY(!model.launchAtLogin());

        // The control hands over an index; 1 selects the app clock, and this is read back from the
        // store to show that the choice went through.
        model.chooseEngine(1);
        QCOMPARE(f.store->engineMode(), SwitchEngineMode::appClock);
        QVERIFY(model.engineCaption().startsWith("Qiro extracts"));
        // Index 1 is Chinese here. The same engine caption is read again to show that texts
        // already on the sheet change language without a new model.
        model.chooseLanguage(1);
        QVERIFY(model.engineCaption().startsWith(QString::fromUtf8("由 App 按本地时钟")));
        QCOMPARE(model.rotationTitle(), QString::fromUtf8("未开启自动轮换"));
    }

    // ---- links, handles and the language ----------------------------------------

    void shareLink_data()
    {
        // The address is a QVariant so that an invalid one can stand for a key that is not stored,
        // which differs from a stored empty string.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("no path") << QVariant("https://a") << "https://a/?lang=en"
                                 << "https://a";
        QTest::newRow("root") << QVariant("https://a/") << "https://a/?lang=en"
                              << "https://a/";
        QTest::newRow("path") << QVariant("https://a/p") << "https://a/p?lang=en"
                              << "https://a/p";
        // A query that is already there is kept, and the language is joined to it with "&" instead
        // of a second "?".
        QTest::newRow("query") << QVariant("https://a/?x=1") << "https://a/?x=1&lang=en"
                               << "https://a/?x=1";
        QTest::newRow("unset") << QVariant() << "none"
                               << "none";
        // This address counts as no website, so there is no link in either language.
        QTest::newRow("the built-in page") << QVariant("https://qiro.invalid/") << "none"
                                           << "none";
        QTest::newRow("not a web address") << QVariant("ftp://a/") << "none"
                                           << "none";
    }
    void shareLink()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        TempHome home;
        QVariantMap values;
        if (stored.isValid())
            values.insert(MakerProfile::websiteURLKey, stored);
        storeMakerValues(values);
        const MakerAccounts accounts = MakerAccounts::read();
        // Turns a missing link into "none", so the two languages can be compared as plain text and
        // a missing link differs from an empty one.
        const auto text = [](const std::optional<QUrl> &url) { return url ? url->toString() : QStringLiteral("none"); };
        QCOMPARE(text(SocialRules::shareLink(accounts, true)), english);
        QCOMPARE(text(SocialRules::shareLink(accounts, false)), chinese);
    }

    void handleForms_data()
    {
        // Outer spaces and leading at signs are taken off, then a single one is put in front: "
        // @@qiro " becomes "@qiro". An empty handle stays empty and does not turn into a lone "@".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bare") << "qiro"
                              << "@qiro";
        QTest::newRow("one at") << "@qiro"
                                << "@qiro";
        QTest::newRow("two ats, spaces") << " @@qiro "
                                         << "@qiro";
        QTest::newRow("empty") << ""
                               << "";
    }
    void handleForms()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TempHome home;
        // Only the handle is stored, so every other maker key is removed and no other account can
        // supply a text.
        storeMakerValues({{MakerProfile::xHandleKey, stored}});
        const MakerAccounts accounts = MakerAccounts::read();
        QCOMPARE(SocialRules::copyText(accounts, true), shown);
        QCOMPARE(SocialRules::accountName(accounts, true), shown);
        // The two flags are whether the copy was just confirmed and whether the language is
        // English. For an empty handle the expected label is "Copy " with its trailing space.
        QCOMPARE(SocialRules::copyLabel(accounts, false, true), QStringLiteral("Copy ") + shown);
        QCOMPARE(SocialRules::rowTitle(accounts, true), shown.isEmpty() ? QString() : "X " + shown);
        // Asked in Chinese, because there X is the second network; in English it is the first and
        // appears in the row title instead.
        QCOMPARE(SocialRules::secondaryLabel(accounts, false), shown.isEmpty() ? QString() : "X " + shown);
    }

    // In English X is the main account and rednote the second one; in Chinese they change places.
    // One model lives through the switch, so the QR text, the copy text and both links have to be
    // worked out from the current language and not fixed when the model is built.
    void languageSwapsNetworks()
    {
        SheetFixture f;
        SocialModel model(f.socialServices());
        QCOMPARE(model.qrText(), QString("https://x.com/qiro"));
        QCOMPARE(model.accountLine(), QString("x.com/qiro · Scan with your phone or open in browser"));
        // English copies the handle with its at sign. The Chinese half below copies the account
        // number and not the name.
        model.copyAccount();
        QCOMPARE(f.pasteboard.content, QString("@qiro"));
        model.openSecondary();
        QCOMPARE(f.browser.opened, QList<QUrl>{QUrl("https://www.xiaohongshu.com/user/profile/42")});

        f.l10n.setLanguage(AppLanguage::zh);
        QCOMPARE(model.qrText(), QString("https://www.xiaohongshu.com/user/profile/42"));
        QCOMPARE(model.accountName(), QString::fromUtf8("@Qiro 壁纸"));
        QCOMPARE(model.accountLine(), QString::fromUtf8("小红书号：95123456 · 手机扫码直达主页"));
        // The confirmation of the copy made in English stays.
        QCOMPARE(model.copiedTag(), SocialModel::accountTag);
        // Just the tag is remembered, and the wording comes from the current language. The label
        // therefore speaks of the rednote number although the clipboard still holds "@qiro".
        QCOMPARE(model.copyLabel(), QString::fromUtf8("已复制小红书号"));
        // Lets the first confirmation run out, so the copy that follows starts from a clean state.
        f.scheduler.advance(2000);
        model.copyAccount();
        QCOMPARE(f.pasteboard.content, QString("95123456"));
        model.openProfile();
        model.openSecondary();
        // The first entry was opened in the English half and is skipped. The two buttons now lead
        // to the opposite networks.
        QCOMPARE(f.browser.opened.mid(1),
                 (QList<QUrl>{QUrl("https://www.xiaohongshu.com/user/profile/42"), QUrl("https://x.com/qiro")}));
    }

    // ---- copy confirmations -------------------------------------------------------

    void confirmationTiming()
    {
        // The times add up from zero. The first copy is made at 0 ms and the second at 1500, and
        // the mark goes at 2000. After the idle step the clock stands at 3500: the account copy
        // made then is due at 5500, and the link copy made at 4000 is due at 6000.
        SheetFixture f;
        SocialModel model(f.socialServices());
        // One tag twice: the second copy does not extend the first one's 2 s.
        model.copyAccount();
        f.scheduler.advance(1500);
        model.copyAccount();
        QCOMPARE(model.copiedTag(), SocialModel::accountTag);
        // Now at 2000 ms, when the first copy's timer fires. It clears the mark because the tag is
        // still the one it was started for, even though the second copy is only 500 ms old.
        f.scheduler.advance(500);
        QCOMPARE(model.copiedTag(), QString());
        QCOMPARE(model.copyLabel(), QString("Copy @qiro"));

        // Then the other one: it takes the mark at once and keeps its own 2 s.
        f.scheduler.advance(1500); // the second copy's timer ends with no effect
        model.copyAccount();
        f.scheduler.advance(500);
        // There is a single mark, so the link takes it over and the account label returns to its
        // normal text at once, without waiting for its own timer.
        model.copyLink();
        QCOMPARE(model.copiedTag(), SocialModel::shareTag);
        QCOMPARE(model.shareLabel(), QString("Link Copied ✓"));
        QCOMPARE(model.copyLabel(), QString("Copy @qiro"));
        QCOMPARE(f.pasteboard.content, QString("https://qiro.example/?lang=en"));
        f.scheduler.advance(1500); // the account copy's timer: not its tag
        QCOMPARE(model.copiedTag(), SocialModel::shareTag);
        // Reaches 6000 ms, the end of the link's own two seconds. The account timer that fired at
        // 5500 had to leave the mark alone, since it clears only its own tag.
        f.scheduler.advance(500);
        QCOMPARE(model.copiedTag(), QString());
    }

    // A clipboard that refuses keeps what it held, and nothing confirms.
    void failingClipboardShowsNothing()
    {
        SheetFixture f;
        f.pasteboard.content = QStringLiteral("the user's own text");
        // Set before the models are used. The double still records each attempt, so the test can
        // tell a refused copy from one that was never tried.
        f.pasteboard.refuses = true;
        SocialModel social(f.socialServices());
        SettingsModel settings(f.settingsServices());
        social.copyAccount();
        social.copyLink();
        settings.copyDeviceID();
        settings.share();
        // The attempts in call order: account, link, device ID, and the link again from the
        // settings sheet's share action. Both sheets therefore offer the same share address.
        QCOMPARE(f.pasteboard.attempts, (QStringList{"@qiro", "https://qiro.example/?lang=en", "device-1234",
                                                     "https://qiro.example/?lang=en"}));
        QCOMPARE(f.pasteboard.content, QString("the user's own text"));
        QCOMPARE(social.copiedTag(), QString());
        QCOMPARE(f.store->statusToastText(), QString());
        // A refused copy must not start a timer either; one left over could clear the mark of a
        // later copy too early.
        QCOMPARE(f.scheduler.pendingCount(), 0);

        // Accepted, the message shows.
        f.pasteboard.refuses = false;
        settings.copyDeviceID();
        QCOMPARE(f.pasteboard.content, QString("device-1234"));
        QCOMPARE(f.store->statusToastText(), QString("Copied anonymous device ID"));
    }

    // No accounts: nothing to encode, copy, open or share.
    void noAccountsDisablesEverything()
    {
        SheetFixture f;
        // Replaces the fixture's accounts, all other keys being removed. An address that is not a
        // web address has to count as no profile, so it reaches neither the QR code nor the
        // browser.
        storeMakerValues({{MakerProfile::xProfileURLKey, "javascript:alert(1)"}});
        SocialModel social(f.socialServices());
        QCOMPARE(social.qrText(), QString());
        QVERIFY(!social.canCopy() && !social.canOpen() && !social.canOpenSecondary() && !social.canShare());
        // Called directly, past the disabled buttons: the methods have to do nothing by themselves
        // and not rely on the window to hold them back.
        social.copyAccount();
        social.openProfile();
        QVERIFY(f.pasteboard.attempts.isEmpty() && f.browser.opened.isEmpty());
        // The address and the separator after it are both dropped, so the line does not begin with
        // a stray dot.
        QCOMPARE(social.accountLine(), QString("Scan with your phone or open in browser"));
        // Texts leave out what is not there.
        QVERIFY(social.hint().startsWith("New original 4K solar wallpapers drop regularly. Reply on X to"));
        QCOMPARE(SocialRules::rowSubtitle(MakerAccounts::read(), false), QString("追踪更新与许愿新壁纸"));
    }

    // Configure… presents the rules sheet over the settings window, laid out
    // for 1280 x 820; without a rules window it does nothing.
    void configurePresentsTheRulesSheet()
    {
        SheetFixture f;
        // Declared before the window controller, which is given the engine, so that the engine is
        // destroyed after it.
        QQmlEngine engine;
        WindowController windows(engine);
        // At this point the controller has no window under the rules ID, and the call below has to
        // return without presenting anything.
        SettingsModel withoutRules(f.settingsServices(&windows));
        QQuickWindow settingsWindow;
        withoutRules.configureRules(&settingsWindow);

        // A tiny window stands in for the real rules sheet, so the test covers how it is presented
        // and not what is in it.
        QFile qml(f.home.filePath(QStringLiteral("Rules.qml")));
        QVERIFY(qml.open(QIODevice::WriteOnly));
        qml.write("import QtQuick.Window\nWindow { width: 100; height: 80 }\n");
        // Closing writes the buffered text to disk; the engine reads the file by its path later.
        qml.close();
        QSize seenParentSize;
        windows.addWindow(WindowController::rulesID, QUrl::fromLocalFile(qml.fileName()), [&]() -> QObject * {
            seenParentSize = windows.sheetParentSize();
            return nullptr;
        });
        SettingsModel model(f.settingsServices(&windows));
        model.configureRules(&settingsWindow);
        QQuickWindow *rules = windows.builtWindow(WindowController::rulesID);
        QVERIFY(rules);
        QCOMPARE(rules->transientParent(), &settingsWindow);
        QCOMPARE(rules->modality(), Qt::WindowModal);
        // The settings window was never given this size, so the value has to come from the model's
        // request.
        QCOMPARE(seenParentSize, QSize(1280, 820));
        // The size is valid during presenting only. Were it to stay set, the next sheet could be
        // laid out for the wrong parent.
        QVERIFY(!windows.sheetParentSize().isValid());
    }

    // ---- the X logo and the QR code -------------------------------------------------

    void xGlyph_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        // Most points are given on a 24 x 24 grid. The last two rows use a rectangle twice as
        // wide, so x doubles and y stays: (19.5, 3) becomes (39, 3), and the hollow at (12, 12)
        // becomes (24, 12).
        const QRectF grid(0, 0, 24, 24);
        QTest::newRow("the wide stroke's left side") << grid << QPointF(10, 12) << true;
        QTest::newRow("the wide stroke's right side") << grid << QPointF(14.5, 12) << true;
        // The hollow lies between the two sides of the wide stroke. With odd-even filling the
        // inner outline cuts it out, while another fill rule could paint it solid.
        QTest::newRow("the wide stroke's hollow (odd-even)") << grid << QPointF(12, 12) << false;
        QTest::newRow("the top-right arm") << grid << QPointF(19.5, 3) << true;
        QTest::newRow("the lower-left arm") << grid << QPointF(3, 21) << true;
        QTest::newRow("above") << grid << QPointF(12, 1) << false;
        QTest::newRow("left of the lower-left arm") << grid << QPointF(1, 21) << false;
        QTest::newRow("stretched into 48 x 24") << QRectF(0, 0, 48, 24) << QPointF(39, 3) << true;
        QTest::newRow("stretched, the hollow") << QRectF(0, 0, 48, 24) << QPointF(24, 12) << false;
    }
    void xGlyph()
    {
        QFETCH(QRectF, rect);
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(XLogoView::glyphPath(rect).contains(point), inside);
    }

    void xBorderWidth()
    {
        // At 40 the border is 1.2, which is 3% of the size. The same share of 10 would be 0.3, yet
        // 0.6 is expected, so a small logo keeps a visible border.
        QCOMPARE(XLogoView::borderWidth(10), 0.6);
        QCOMPARE(XLogoView::borderWidth(40), 1.2);
    }

    void qrPictures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasPicture");
        QTest::newRow("ascii") << "https://x.com/qiro" << true;
        QTest::newRow("chinese") << QString::fromUtf8("https://www.xiaohongshu.com/user/profile/小红书") << true;
        QTest::newRow("empty") << "" << false;
        // The largest QR version holds 2953 bytes, so 3000 letters cannot be encoded at any error
        // correction level.
        QTest::newRow("too long for any version") << QString(3000, QLatin1Char('q')) << false;
        // A different limit: each module needs at least one whole pixel, so there is no picture
        // once the modules and their quiet border come to more than 176.
        QTest::newRow("too wide for 176 pixels") << QString(2100, QLatin1Char('q')) << false;
    }
    void qrPictures()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasPicture);
        const std::optional<QImage> picture = QrCode::picture(text);
        QCOMPARE(picture.has_value(), hasPicture);
        if (!picture)
            return;
        QCOMPARE(picture->size(), QSize(QrCode::pictureSide, QrCode::pictureSide));
        // Encodes the text a second time to have the modules to compare with. Reading the optional
        // directly relies on the check above: a picture exists, so the text can be encoded.
        const QrCode::Modules modules = *QrCode::encode(text);
        // Whole pixels per module, rounded down. If a 25-module code had 4 quiet modules on each
        // side, this would be 176 / 33 = 5.
        const int unit = QrCode::pictureSide / (modules.width + 2 * QrCode::quietModules);
        QVERIFY(unit >= 1);
        // Pixels left over by the rounding go into the border. In the same example the code is 125
        // pixels wide and starts at (176 - 125) / 2 = 25, well over the two modules required
        // below.
        const int origin = (QrCode::pictureSide - unit * modules.width) / 2;
        QVERIFY(origin >= 2 * unit);
        // Black and white only; every module whole pixels, the border white.
        for (int y = 0; y < picture->height(); ++y) {
            for (int x = 0; x < picture->width(); ++x) {
                // Integer division rounds toward zero, so a pixel just left of or above the code
                // also gives module 0. That is why the next test compares x and y with the origin
                // and does not rely on the module numbers alone.
                const int mx = (x - origin) / unit;
                const int my = (y - origin) / unit;
                const bool inCode = x >= origin && y >= origin && mx < modules.width && my < modules.width;
                // The order matters: the modules are asked only when the pixel lies inside the
                // code, so no index is out of range.
                const bool dark = inCode && modules.isDark(mx, my);
                // Demands exactly 0 or 255, so a smoothed edge with grey pixels would fail.
                QCOMPARE(qGray(picture->pixel(x, y)), dark ? 0 : 255);
            }
        }
        // The finder pattern's corner is dark.
        QVERIFY(modules.isDark(0, 0) && modules.isDark(6, 6) && !modules.isDark(7, 7));
    }

    // qiro-tool qr writes a code that a reader decodes to the same text; an
    // empty or too long text writes nothing.
    void toolWritesQrCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::newRow("ascii") << "https://x.com/qiro" << 0;
        QTest::newRow("chinese") << QString::fromUtf8("小红书号：95123456 · 手机扫码直达主页") << 0;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("too long") << QString(3000, QLatin1Char('q')) << 1;
    }
    void toolWritesQrCodes()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        TempHome home;
        // Nothing is at this path in the fresh home, so the file's existence afterwards tells
        // whether the tool wrote it.
        const QString out = home.filePath(QStringLiteral("code.png"));
        const ToolRun run = runTool({QStringLiteral("qr"), text, out});
        QCOMPARE(run.status, status);
        QCOMPARE(QFileInfo::exists(out), status == 0);
        if (status != 0)
            return;
        // Looked up only after the tool's status and file have been checked, so those checks count
        // on machines without the reader too.
        const QString reader = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (reader.isEmpty())
            QSKIP("zbarimg is not installed (zbar-tools)");
        QProcess zbar;
        // Raw output is the decoded text without a type prefix. The reader ends it with a newline,
        // which is why the result is trimmed before comparing.
        zbar.start(reader, {QStringLiteral("--quiet"), QStringLiteral("--raw"), out});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), text);
    }

    void toolPrintsLinks()
    {
        TempHome home;
        storeMakerValues(kMaker);
        const ToolRun english = runTool({QStringLiteral("links"), QStringLiteral("--lang"), QStringLiteral("en")});
        QCOMPARE(english.status, 0);
        QCOMPARE(english.out, QString("share link: https://qiro.example/?lang=en\n"
                                      "primary profile: https://x.com/qiro\n"
                                      "QR text: https://x.com/qiro\n"
                                      "copy text: @qiro\n"
                                      "footer label: X @qiro\n"));
        // Everything but the account number is removed. The copy text needs the number alone and
        // still appears, while the links, the QR text and the footer, which names X in Chinese,
        // all print "none".
        storeMakerValues({{MakerProfile::rednoteAccountNumberKey, "95123456"}});
        const ToolRun chinese = runTool({QStringLiteral("links"), QStringLiteral("--lang"), QStringLiteral("zh")});
        QCOMPARE(chinese.out, QString("share link: none\nprimary profile: none\nQR text: none\n"
                                      "copy text: 95123456\nfooter label: none\n"));
        // A language the tool does not know is an error and does not fall back to a default.
        QCOMPARE(runTool({QStringLiteral("links"), QStringLiteral("--lang"), QStringLiteral("fr")}).status, 1);
    }

    // ---- the windows ----------------------------------------------------------------

    // Each sheet over a presenter: Escape closes it as Done or its close
    // button does; the store's status message (Copy ID's) shows at its top.
    void sheetsCloseOnEscapeAndShowTheStatus_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("settings") << WindowController::settingsID;
        QTest::newRow("social") << WindowController::socialID;
    }

    void sheetsCloseOnEscapeAndShowTheStatus()
    {
        QFETCH(QString, id);
        SheetFixture f;
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        WindowController windows(engine);
        // The factory is called when the window is built, and it refers to the fixture and the
        // controller by reference, so both have to be alive at that moment.
        windows.addWindow(WindowController::settingsID, QUrl("qrc:/Qiro/Settings/SettingsWindow.qml"),
                          [&]() -> QObject * { return new SettingsModel(f.settingsServices(&windows)); });
        windows.addWindow(WindowController::socialID, QUrl("qrc:/Qiro/Settings/SocialWindow.qml"), [&]() -> QObject * {
            SocialModel::Services services = f.socialServices();
            // The social services come without the store by default. It is added here because the
            // status message this test looks for is held by the store.
            services.manager = f.store.get();
            return new SocialModel(services);
        });
        QQuickWindow presenter;
        presenter.resize(1140, 760);
        presenter.show();
        // A guarded pointer, which becomes null when the window is destroyed; the last check
        // depends on that.
        QPointer<QQuickWindow> sheet = windows.present(id, &presenter);
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));

        auto *toast = sheet->findChild<QQuickItem *>(QStringLiteral("toast"));
        QVERIFY(toast);
        QVERIFY(!toast->property("showing").toBool());
        // The settings sheet has this button and sends a real message through it. The social sheet
        // has none, so the message is put into the store directly, this time as an error.
        if (auto *copyID = sheet->findChild<QQuickItem *>(QStringLiteral("copyIDButton"))) {
            // Emits the button's signal by name, so the test does not depend on where the button
            // sits or whether it is scrolled into view.
            QMetaObject::invokeMethod(copyID, "clicked");
            QVERIFY(f.store->statusToastText().length() > 0);
        } else {
            f.store->showToast(QStringLiteral("Apply failed"), true);
        }
        QTRY_COMPARE(toast->property("text").toString(), f.store->statusToastText());
        QCOMPARE(toast->property("isError").toBool(), f.store->statusToastIsError());
        QVERIFY(toast->property("showing").toBool());
        QCOMPARE(toast->y(), 0.0);

        // Key events go to the active window, so the sheet has to be active before Escape is sent.
        sheet->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Closing has to destroy the sheet and not merely hide it. The retry lets events run, so a
        // deletion put off to the event loop can happen.
        QTRY_VERIFY(!sheet);
    }

    // A disabled button does not look like the action to take: the social
    // sheet's Open button without a profile is dimmed and not in the accent.
    void disabledButtonsLookDisabled()
    {
        SheetFixture f;
        // Clears the accounts that the fixture's constructor stored, before the model and its
        // window are built.
        storeMakerValues({});
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        SymbolImageProvider::install(engine);
        SocialModel social(f.socialServices());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Qiro/Settings/SocialWindow.qml")));
        // Declared after the model and the component, so the window is destroyed first and its
        // bindings never see a model that is gone.
        std::unique_ptr<QObject> window(
            component.createWithInitialProperties({{"model", QVariant::fromValue(&social)}}));
        QVERIFY2(window, qPrintable(component.errorString()));
        auto *open = window->findChild<QQuickItem *>(QStringLiteral("openButton"));
        auto *copy = window->findChild<QQuickItem *>(QStringLiteral("copyButton"));
        QVERIFY(open && copy);
        QVERIFY(!open->isEnabled());
        QVERIFY(open->opacity() < 1.0);
        // The fill that Open has while it is disabled. It must equal the plain Copy button's, and
        // once a profile exists the two have to differ.
        const QColor accent = open->property("fill").value<QColor>();
        QCOMPARE(accent, copy->property("fill").value<QColor>());
        storeMakerValues(kMaker);
        // The accounts were written straight to the settings store, so the test emits the signal
        // itself to make the window's bindings read the model again.
        Q_EMIT social.changed();
        QVERIFY(open->isEnabled());
        QCOMPARE(open->opacity(), 1.0);
        QVERIFY(open->property("fill").value<QColor>() != copy->property("fill").value<QColor>());
    }

    void sheetsShowTheirModels()
    {
        SheetFixture f;
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        SymbolImageProvider::install(engine);
        // The shared language is separate from the fixture's. It stays English while the fixture's
        // goes to Chinese below, so the new QR text can only come from the service given to the
        // model.
        AppLocalization::shared().setLanguage(AppLanguage::en);

        SocialModel social(f.socialServices());
        QQmlComponent socialComponent(&engine, QUrl(QStringLiteral("qrc:/Qiro/Settings/SocialWindow.qml")));
        std::unique_ptr<QObject> socialWindow(
            socialComponent.createWithInitialProperties({{"model", QVariant::fromValue(&social)}}));
        QVERIFY2(socialWindow, qPrintable(socialComponent.errorString()));
        QCOMPARE(socialWindow->property("width").toInt(), 410);
        auto *code = socialWindow->findChild<QQuickItem *>(QStringLiteral("qrCode"));
        QVERIFY(code && code->property("hasCode").toBool());
        f.l10n.setLanguage(AppLanguage::zh); // the model's own language service
        QCOMPARE(code->property("text").toString(), QString("https://www.xiaohongshu.com/user/profile/42"));
        storeMakerValues({});
        Q_EMIT social.changed();
        // With the accounts gone the item has nothing to encode, and the block around it has to
        // disappear too instead of leaving an empty frame.
        QVERIFY(!code->property("hasCode").toBool());
        QVERIFY(!socialWindow->findChild<QQuickItem *>(QStringLiteral("qrBlock"))->isVisible());

        SettingsModel settings(f.settingsServices());
        QQmlComponent settingsComponent(&engine, QUrl(QStringLiteral("qrc:/Qiro/Settings/SettingsWindow.qml")));
        std::unique_ptr<QObject> settingsWindow(
            settingsComponent.createWithInitialProperties({{"model", QVariant::fromValue(&settings)}}));
        QVERIFY2(settingsWindow, qPrintable(settingsComponent.errorString()));
        QCOMPARE(QSize(settingsWindow->property("width").toInt(), settingsWindow->property("height").toInt()),
                 QSize(540, 560));
        // The switch shows the store's value and does not flip by itself.
        auto *applyToAll = settingsWindow->findChild<QQuickItem *>(QStringLiteral("applyToAllSwitch"));
        QVERIFY(applyToAll && applyToAll->property("on").toBool());
        // A checkable switch would flip on a click before the store had agreed. This one shows
        // what the store says, as the change made directly in the store proves next.
        QVERIFY(!applyToAll->property("checkable").toBool());
        f.store->setApplyToAllScreens(false);
        QTRY_VERIFY(!applyToAll->property("on").toBool());
    }
};

// Supplies a main function with a Qt application, which the windows need. The moc file is included
// after it because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
