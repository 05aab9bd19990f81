#pragma once

#include "core/CollectionArray.h"
#include "platform/VelloraExport.h"

#include <QString>
#include <QtGlobal>

#include <memory>

class ContentCollection;
class Inet;
class Item;
class Screens;
class WizardCourse;
class WorkingFolder;

// The plug-in object that the host creates. startWizard runs the whole
// wizard (welcome page, loading of My Favorites, summary page) and keeps
// the loaded collections; the getters then hand the chosen items to the
// host, numbered from 1 over the displayed items of all collections.
//
// One wizard runs at a time in a process: a startWizard entered while a run
// is under way (from an event handler of the host, on this object or
// another) returns False at once. The object may be deleted during its own
// run; the run then ends as if cancelled. Items handed to the host stay
// valid for as long as the host keeps them, across later runs and after the
// object has gone.
//
// Getters that are given a bad number raise NumberedError to the host:
// 9 "Subscript out of range" before any run (there are no collections yet),
// 91 "Object variable or With block variable not set" when the number names
// no item. startWizard itself never lets an error reach its caller.
class VELLORA_API Vellora
{
public:
    Vellora();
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
    std::shared_ptr<Item> getItem(qint32 lIndex) const;
    QString getMediaType(qint32 lIndex) const;
    QString getTitle(qint32 lIndex) const;
    QString getMetadata(qint32 lIndex, qint32 iField) const;
    QString getMetadataFieldName(qint32 lItem, qint32 iIndex) const;

private:
    friend struct VelloraSeams;

    // Where host item lIndex lives: the collection's position and the number
    // of displayed items in the collections before it.
    struct HostSlot
    {
        qint32 collection;
        qint32 offset;
    };

    HostSlot findCollection(qint32 lIndex) const;
    ContentCollection &collectionAt(qint32 index) const;
    Item &itemAt(qint32 lIndex) const;
    // A new run: the object starts from empty collections, and the course
    // that loads the new ones is remembered so that deleting the object can
    // abandon it.
    std::shared_ptr<WizardCourse> beginCourse();
    // The run has ended with the object still there: what it loaded is ours.
    void endCourse(const WizardCourse &course);
    void fetchObjectsAhead();

    CollectionArray colCollections;
    // The process's HTTP component and working folder: every run of this
    // object, and the host's reading of objects after it, use them.
    Inet &m_inet;
    WorkingFolder &m_folder;
    std::shared_ptr<Screens> m_screens;       // the pages; the Qt forms unless given others
    std::weak_ptr<WizardCourse> m_course;     // the run under way on this object, if any
    // The host version the last startWizard received (0 before): the welcome
    // page offers the remembered URLs of that version, in the older course too.
    qint16 iHostVersion = 0;
};
