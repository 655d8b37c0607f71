/*
 * Looks for the logo file once and keeps the outcome, even an empty address, so a file added later
 * goes unnoticed until restart.
 */
#include "views/components/BrandLogos.h"

#include "core/BuiltInResources.h"

#include <QDir>
#include <QImageReader>

QUrl BrandLogos::rednoteLogo()
{
    // Initialised once, also when first asked from several windows.
    static const QUrl logo = [] {
        const QString folder = builtInResourcesFolder();
        if (folder.isEmpty())
            return QUrl();
        const QString path = QDir(folder).filePath(rednoteLogoFile);
        // canRead() checks the format without decoding the whole picture.
        QImageReader reader(path);
        return reader.canRead() ? QUrl::fromLocalFile(path) : QUrl();
    }();
    return logo;
}

#include "moc_BrandLogos.cpp"
