#pragma once

#include <QAbstractListModel>
#include <QConcatenateTablesProxyModel>
#include <QQmlEngine>

class WallpaperFilterModel;

// The one row after the cards: the import tile when it is shown, else a
// blank cell while there is no card, else none.
class ImportTileRow : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    // Whether the cards are empty (a blank cell stands in for them).
    void setCardsEmpty(bool empty);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    bool hasRow() const { return m_shown || m_cardsEmpty; }
    void change(bool shown, bool cardsEmpty);

    bool m_shown = false;
    bool m_cardsEmpty = false;
};

// The grid's cells: the cards of the filtered wallpapers, then the import
// tile as a last cell of its own when it is shown. It has the roles of the
// wallpaper list (the tile's are empty texts, zeros and false) and
// `isImportTile`. Filter changes, flags and progress pass through as the
// wallpaper rows' own inserts, removals and dataChanged; the tile comes and
// goes as one row, so no change resets the cells. With no card and no tile
// one blank cell (`isBlankCell`) keeps the list from being empty: a grid
// view with an empty list scrolls back to its top at each layout, which
// would move the section's header under the pointer.
class GridCellsModel : public QConcatenateTablesProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the gallery's view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int IsImportTileRole = Qt::UserRole + 100;
    static constexpr int IsBlankCellRole = Qt::UserRole + 101;

    explicit GridCellsModel(WallpaperFilterModel &cards, QObject *parent = nullptr);

    void setShowsImportTile(bool shows) { m_tile.setShown(shows); }
    bool showsImportTile() const { return m_tile.isShown(); }

    int count() const { return rowCount(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    // Before cells go (rows removed or the whole list replaced): the view
    // keeps its scroll position through the change.
    void cellsLeaving();

private:
    WallpaperFilterModel &m_cards;
    ImportTileRow m_tile;
};
