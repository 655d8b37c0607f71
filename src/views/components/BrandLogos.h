#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

// The RedNote logo picture among the built-in resources
// ("xiaohongshu_logo.png" in builtInResourcesFolder()), looked up once per
// process; none when there is no resources folder or the file is missing or
// not a readable picture, and the views then draw their fallback.
class BrandLogos : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl rednoteLogo READ rednoteLogo CONSTANT)
    Q_PROPERTY(bool hasRednoteLogo READ hasRednoteLogo CONSTANT)

public:
    static inline const QString rednoteLogoFile = QStringLiteral("xiaohongshu_logo.png");

    explicit BrandLogos(QObject *parent = nullptr) : QObject(parent) {}

    // The picture's file address, or an empty address.
    static QUrl rednoteLogo();
    static bool hasRednoteLogo() { return !rednoteLogo().isEmpty(); }
};
