/*
 * Builds a row of equal displays from 1-based positions. The constructor fills the list without a
 * signal, while setCount() goes through setDisplays() and so announces the change.
 */
#include "doubles/FakeDisplays.h"

FakeDisplays::FakeDisplays(int count, QObject *parent) : Displays(parent)
{
    for (int i = 1; i <= count; ++i)
        m_displays.append(makeDisplay(i));
}

DisplayInfo FakeDisplays::makeDisplay(int position, const QString &name)
{
    DisplayInfo info;
    info.connector = QStringLiteral("FAKE-%1").arg(position);
    // Only a null name gets the default; an empty string that is not null is kept.
    info.name = name.isNull() ? QStringLiteral("Display %1").arg(position) : name;
    info.screenNumber = screenNumberFor(info.connector);
    info.logicalSize = QSize(1920, 1080);
    // Position 3 starts at x = 3840.
    info.position = QPoint((position - 1) * 1920, 0);
    info.isMain = position == 1;
    return info;
}

void FakeDisplays::setDisplays(const QList<DisplayInfo> &displays)
{
    m_displays = displays;
    Q_EMIT changed();
}

void FakeDisplays::setCount(int count)
{
    QList<DisplayInfo> list;
    for (int i = 1; i <= count; ++i)
        list.append(makeDisplay(i));
    setDisplays(list);
}

#include "moc_FakeDisplays.cpp"
