#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// A network access manager that records the "payload" of every analytics
// request at the moment it is made, so tests know the order and number of
// events without waiting for the network.
class RecordingNetwork : public QNetworkAccessManager
{
public:
    QList<QJsonObject> payloads;

    // The data of each recorded event with that name, in order.
    QList<QJsonObject> sent(const QString &name) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &payload : payloads) {
            if (payload.value(QStringLiteral("name")).toString() == name)
                out.append(payload.value(QStringLiteral("data")).toObject());
        }
        return out;
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        if (data)
            payloads.append(
                QJsonDocument::fromJson(data->peek(data->size())).object().value(QStringLiteral("payload")).toObject());
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};
