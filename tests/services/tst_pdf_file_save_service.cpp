/*
 * Checks how PDF exports get their file names: writeUnique must never replace an existing file,
 * and safeFileName must reduce any text to one plain name. The tests write into temporary folders
 * that vanish with each test and compare the returned path with what is on disk. The last test
 * chains the two methods as an export does, cleaning the name first and writing second.
 */
#include "services/pdf_file_save_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A file that can't be opened reads as empty, so a missing file fails the comparisons here, which
// all expect some content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
void put(const QString &path, const QByteArray &bytes)
{
    // The file closes when this local goes out of scope, so the bytes are on disk before the
    // caller goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class tst_PdfFileSaveService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takenNamesGetANumber()
    {
        QTemporaryDir dir;
        put(dir.filePath("report.pdf"), "old1");
        put(dir.filePath("report (2).pdf"), "old2");
        // The plain name and "(2)" are taken, so the count goes on to 3, placed before the
        // extension.
        const QString written = PdfFileSaveService::writeUnique("new", dir.path(), "report.pdf");
        QCOMPARE(written, dir.filePath("report (3).pdf"));
        QCOMPARE(readAll(written), QByteArray("new"));
        // Earlier files untouched.
        QCOMPARE(readAll(dir.filePath("report.pdf")), QByteArray("old1"));
        QCOMPARE(readAll(dir.filePath("report (2).pdf")), QByteArray("old2"));
        // Two exports of one name in a row: two files.
        const QString again = PdfFileSaveService::writeUnique("newer", dir.path(), "report.pdf");
        QCOMPARE(again, dir.filePath("report (4).pdf"));
    }

    void nameWithoutExtension()
    {
        QTemporaryDir dir;
        QCOMPARE(PdfFileSaveService::writeUnique("a", dir.path(), "report"), dir.filePath("report"));
        QCOMPARE(PdfFileSaveService::writeUnique("b", dir.path(), "report"),
                 dir.filePath("report (2)"));
    }

    void missingFolderFailsAtOnce()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("no/such/folder");
        try {
            // If this returns without throwing, QFAIL ends the test. The error must name the file
            // that was to be written, and the folder must not have been created on the way.
            PdfFileSaveService::writeUnique("x", missing, "report.pdf");
            QFAIL("no error");
        } catch (const PdfFileSaveError &e) {
            QCOMPARE(e.path(), QDir(missing).filePath("report.pdf"));
        }
        QVERIFY(!QDir(missing).exists());
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("Persian name kept") << u"گزارش احمد ولد محمود ۱۴۰۳-۰۱-۰۵.pdf"_qs
                                           << u"گزارش احمد ولد محمود ۱۴۰۳-۰۱-۰۵.pdf"_qs;
        // Separators are dropped rather than replaced, which joins the segments: "etc/passwd"
        // becomes "etcpasswd".
        QTest::newRow("separators and dot-dot") << "../../etc/passwd" << "etcpasswd";
        QTest::newRow("backslash path") << "..\\..\\Windows\\x.pdf" << "Windowsx.pdf";
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc\u0001.pdf") << "abc.pdf";
        QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*h.pdf" << "abcdefgh.pdf";
        // Windows reserves device names in any letter case and also with an extension, hence the
        // underscore in front.
        QTest::newRow("reserved device name") << "con.pdf" << "_con.pdf";
        QTest::newRow("reserved device name, upper") << "LPT1" << "_LPT1";
        QTest::newRow("trailing dots") << "name. . ." << "name";
        // Nothing is left once the dots are gone, so a fallback name steps in.
        QTest::newRow("only dots") << ".." << "document";
        QTest::newRow("hidden-file dot") << ".profile" << "profile";
    }
    void safeFileName()
    {
        QFETCH(QString, name);
        QTEST(PdfFileSaveService::safeFileName(name), "safe");
    }

    // A client name with "/" and ".." ends as one file inside the folder.
    void unsafeNameStaysInTheFolder()
    {
        QTemporaryDir dir;
        const QString name = PdfFileSaveService::safeFileName(u"گزارش ../../x/y 1403.pdf"_qs);
        const QString written = PdfFileSaveService::writeUnique("x", dir.path(), name);
        QCOMPARE(QFileInfo(written).absolutePath(), QDir(dir.path()).absolutePath());
        // The dots vanish from the middle of the name too, not just from its start, while the one
        // before "pdf" stays.
        QCOMPARE(QFileInfo(written).fileName(), u"گزارش xy 1403.pdf"_qs);
    }
};

QTEST_GUILESS_MAIN(tst_PdfFileSaveService)
#include "tst_pdf_file_save_service.moc"
