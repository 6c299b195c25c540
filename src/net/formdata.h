/*
 * Collects the text fields and files of a form upload, which HttpClient turns into a multipart
 * body.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/** A multipart/form-data body: text fields and files, sent in the order added. */
struct FormData
{
    struct Field
    {
        QString name;
        QString value;
    };
    struct File
    {
        QString name;
        QString fileName;
        QString contentType;
        QByteArray data;
    };

    /* Order holds only within each list: the body is built from the fields first, then the files,
       so a file added before a field still goes after it. */
    QList<Field> fields;
    QList<File> files;

    FormData &addField(const QString &name, const QString &value)
    {
        fields.append({name, value});
        return *this;
    }
    FormData &addFile(const QString &name, const QString &fileName, const QByteArray &data,
                      const QString &contentType = QStringLiteral("application/octet-stream"))
    {
        files.append({name, fileName, contentType, data});
        return *this;
    }
};
