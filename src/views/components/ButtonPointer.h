#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

class QQuickItem;

// Whether the pointer rests on the item this is declared in (a button),
// and the pointing-hand cursor over that item while it is enabled (the
// ordinary pointer while disabled). It follows the item's own hover events
// and sets the item's own cursor rather than adding a pointer handler, so a
// window of buttons makes one plain object per button; `hovered` stays
// current while the item is disabled. The item must accept hover events
// (a control with hoverEnabled).
class ButtonPointer : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged FINAL)

public:
    explicit ButtonPointer(QObject *parent = nullptr);

    bool hovered() const { return m_hovered; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void hoveredChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(bool hovered);
    void updateCursor();

    QPointer<QQuickItem> m_item;
    bool m_hovered = false;
};
