#pragma once

#include "core/CollectionArray.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class Item;
class Screens;

// The plug-in object that the host creates. startWizard runs the whole
// wizard (welcome page, loading of My Favorites, summary page) and keeps
// the loaded collections; the getters then hand the chosen items to the
// host, numbered from 1 over the displayed items of all collections.
//
// Getters that are given a bad number raise NumberedError to the host:
// 9 "Subscript out of range" before any run (there are no collections yet),
// 91 "Object variable or With block variable not set" when the number names
// no item. startWizard itself never lets an error reach its caller.
class Vellora
{
public:
    // With the Qt forms.
    Vellora();
    // With other pages (unattended runs, tests); `screens` must outlive the object.
    explicit Vellora(Screens &screens);
    ~Vellora();
    Vellora(const Vellora &) = delete;
    Vellora &operator=(const Vellora &) = delete;

    bool bDisplayTitle = false;
    bool bDisplayMetadata = false;
    qint32 iItemCount = 0;
    qint32 lNumCollections = 0;

    bool startWizard(qint32 vers);
    bool startWizard_old(qint32 vers);
    qint32 returnNumItems() const;
    qint32 numMetadataFields(qint32 lItem) const;
    QString getObject(qint32 lIndex);
    Item *getItem(qint32 lIndex) const;
    QString getMediaType(qint32 lIndex) const;
    QString getTitle(qint32 lIndex) const;
    QString getMetadata(qint32 lIndex, qint32 iField) const;
    QString getMetadataFieldName(qint32 lItem, qint32 iIndex) const;

private:
    // Where host item lIndex lives: the collection's position and the number
    // of displayed items in the collections before it.
    struct HostSlot
    {
        qint32 collection;
        qint32 offset;
    };

    // Loading My Favorites.
    bool getFavorites();
    QString extractData(const QString &page) const;
    bool parseFavorites(const QString &favorites);
    qint32 addCollection(const QString &alias);

    HostSlot findCollection(qint32 lIndex) const;
    ContentCollection &collectionAt(qint32 index) const;
    Item &itemAt(qint32 lIndex) const;
    void welcomeAndLoad();
    void unloadForms();
    void startFromEmptyCollections();

    CollectionArray colCollections;
    QString szServerURL;

    std::unique_ptr<Screens> m_defaultScreens;
    Screens *m_screens;
};
