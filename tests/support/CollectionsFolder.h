#pragma once

#include "TestFiles.h"

#include <QStringList>

// A small data folder for the sample server: a catalogue with the
// collections /a (Alpha), /b (Beta) and /c (Gamma), a field configuration
// for each, and records 1 to 9 in each collection with a description
// ("<title>T a1</title><creator>C a1</creator>..."), a thumbnail and an
// image. Favourite lines are written by the test.
class CollectionsFolder
{
public:
    // Displayed fields: /a and /b show Title and Creator (Notes hidden from
    // display in between); /c shows Title only.
    CollectionsFolder()
    {
        write(QStringLiteral("catalog.txt"),
              "# collections of the test server\n>Catalog\n/a\tAlpha\tx\n/b\tBeta\tx\n/c\tGamma\tx\n");
        const QByteArray twoShown = "# name:nick:3:4:5:6:search:hide:9\n"
                                    "Title:title:a:b:c:d:SEARCH:SHOW:x\n"
                                    "Notes:notes:a:b:c:d:NO:SHOW:x\n"
                                    "Creator:creator:a:b:c:d:SEARCH:SHOW:x\n";
        const QByteArray oneShown = "Title:title:a:b:c:d:SEARCH:SHOW:x\n"
                                    "Creator:creator:a:b:c:d:NO:SHOW:x\n";
        for (const QString &alias : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            write(alias + QStringLiteral("/index/etc/config.txt"), alias == QStringLiteral("c") ? oneShown : twoShown);
            for (int record = 1; record <= 9; ++record) {
                const QString id = alias + QString::number(record);
                write(alias + QStringLiteral("/desc/") + QString::number(record) + QStringLiteral(".xml"),
                      "<record><title>T " + id.toUtf8() + "</title><notes>N " + id.toUtf8()
                          + "</notes><creator>C " + id.toUtf8() + "</creator></record>");
                write(alias + QStringLiteral("/thumb/") + QString::number(record) + QStringLiteral(".png"),
                      "thumbnail of " + id.toUtf8());
                write(alias + QStringLiteral("/image/") + QString::number(record) + QStringLiteral(".jpg"),
                      "image of " + id.toUtf8());
            }
        }
        setFavorites({});
    }

    QString root() const { return m_data.root(); }

    // The favourite line of record `record` of collection `alias` ("a", "b", "c").
    static QString line(const QString &alias, int record)
    {
        const QString n = QString::number(record);
        return u'/' + alias + QStringLiteral("/image/") + n + QStringLiteral(".jpg /") + alias
            + QStringLiteral("/thumb/") + n + QStringLiteral(".png ") + n;
    }

    // The request target of the description of record `record` of `alias`.
    static QString descriptionTarget(const QString &alias, int record)
    {
        return QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/%1&QELPSHOWHIDE=yes&QELPPTR=%2").arg(alias).arg(record);
    }

    // A post card whose faces are records 1 and 2 of /b.
    static QByteArray postCardOfB()
    {
        return "<compoundobject><type>Post Card</type>"
               "<postcardface><postcardfaceurl>/b/image/1.jpg</postcardfaceurl>"
               "<postcardfacemetadata>/cgi-bin/desc.exe?QELPROOT=/b&amp;QELPPTR=1</postcardfacemetadata>"
               "</postcardface>"
               "<postcardface><postcardfaceurl>/b/image/2.jpg</postcardfaceurl>"
               "<postcardfacemetadata>/cgi-bin/desc.exe?QELPROOT=/b&amp;QELPPTR=2</postcardfacemetadata>"
               "</postcardface></compoundobject>";
    }

    void setFavorites(const QStringList &lines) { write(QStringLiteral("favorites.txt"), lines.join(u'\n').toUtf8() + '\n'); }

    void write(const QString &relativePath, const QByteArray &content) { m_data.write(u'/' + relativePath, content); }

private:
    TestFiles::DataFolder m_data;
};
