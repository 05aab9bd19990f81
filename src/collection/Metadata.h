#pragma once

#include "platform/VelloraExport.h"

#include <QString>
#include <QtGlobal>

#include <vector>

class Inet;

// One recorded line of a collection's field configuration: its ten columns
// in line order and the display flag.
struct ConfigField
{
    QString szFieldName;  // column 1: the name shown to the user
    QString szNickName;   // column 2: the key of the field in item descriptions
    QString szColumn3;
    QString szColumn4;
    QString szColumn5;
    QString szColumn6;
    QString szSearchFlag; // column 7: "SEARCH" makes the field displayed at first
    QString szHideFlag;   // column 8: "HIDE" drops the line
    QString szColumn9;
    QString szColumn10;
    bool bDisplayed = false;
};

// A collection's metadata field configuration, read from
// HomeInURL + Rootdir + "/index/etc/config.txt". Fields count from 0; after
// a successful load the list holds countFields fields and one empty spare
// slot at index countFields.
class VELLORA_API Metadata
{
public:
    // A configuration of its own, outside any collection: it has no HTTP
    // component, so getConfigFile() fails as a failed fetch does.
    Metadata() = default;
    // One that asks `inet` for its file.
    explicit Metadata(Inet &inet);

    QString HomeInURL;
    QString Rootdir;
    qint32 countFields = 0;

    bool getConfigFile();
    QString returnFieldName(qint32 index) const;
    QString returnFieldNickName(qint32 index) const;
    bool returnDisplay(qint32 index) const;
    qint16 returnNumberOfFields() const;
    void setDisplay(qint32 index, bool bTemp);
    qint32 numDisplay() const;

private:
    friend struct MetadataInternals;
    friend class ContentCollection; // hands it the component the collection is given

    bool parseConfigFile(const QString &text);
    const ConfigField &fieldAt(qint32 index) const;
    ConfigField &fieldAt(qint32 index);

    std::vector<ConfigField> fields; // the slots; their number is the capacity
    Inet *m_inet = nullptr;
};
