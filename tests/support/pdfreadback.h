#pragma once

#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

/** Reads generated PDFs back with poppler's tools (pdftotext, pdfinfo, pdffonts). */
namespace pdfreadback {

/** The standard output of a tool, or an empty text when it failed. */
inline QString run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

/** The text of all pages (or of page `page`), row by row as laid out, every run of blanks one blank. */
inline QString text(const QString &path, int page = 0)
{
    QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-enc"),
                          QStringLiteral("UTF-8")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    arguments << path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), arguments).simplified();
}

/** The size of every page, in points. */
inline QList<QSizeF> pageSizes(const QString &path)
{
    const QString out =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("100000"), path});
    static const QRegularExpression size(
        QStringLiteral(R"(^Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+) pts)"),
        QRegularExpression::MultilineOption);
    QList<QSizeF> sizes;
    for (auto it = size.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

/** pdffonts' table: one line per font with its type and whether it is embedded. */
inline QString fonts(const QString &path)
{
    return run(QStringLiteral("pdffonts"), {path});
}

/**
 * "" when every text of `expected` occurs in `text`, each after the one before;
 * otherwise a message naming the first that does not.
 */
inline QString missingInOrder(const QString &text, const QStringList &expected)
{
    qsizetype from = 0;
    for (const QString &part : expected) {
        const qsizetype at = text.indexOf(part, from);
        if (at < 0)
            return QStringLiteral("\"%1\" not found after \"%2\" in: %3")
                .arg(part, text.mid(std::max<qsizetype>(0, from - 40), 40), text);
        from = at + part.size();
    }
    return QString();
}

} // namespace pdfreadback

/** Fails the test unless the texts occur in `text` in the given order. */
#define VERIFY_IN_ORDER(text, ...)                                                                 \
    do {                                                                                           \
        const QString missing_ = pdfreadback::missingInOrder((text), QStringList{__VA_ARGS__});    \
        QVERIFY2(missing_.isEmpty(), qPrintable(missing_));                                        \
    } while (false)

namespace pdfreadback {

/**
 * With TAVLOPOS_KEEP_DOCUMENTS set to a folder, copies a generated document
 * there as `name`, to look at (pdftoppm -png) after the run.
 */
inline void keepForLooking(const QString &path, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAVLOPOS_KEEP_DOCUMENTS");
    if (folder.isEmpty())
        return;
    const QString target = folder + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(path, target);
}

} // namespace pdfreadback
