#include "documents/pdf/pdf_file_save_service.h"

#include "utils/file_name_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <latch>
#include <sys/resource.h>
#include <thread>

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
void put(const QString &path, const QByteArray &bytes)
{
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

    // A disk that fills during the write (here: a file-size limit, which fails the write as a
    // full disk does) leaves no file under the name and no temporary file: nothing a later
    // look at the folder could take for a whole document. An earlier document stays as it is.
    void aWriteThatFailsLeavesNoFileBehind()
    {
        QTemporaryDir dir;
        put(dir.filePath("report.pdf"), "earlier");
        const QByteArray document(256 * 1024, 'p');
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        limited.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QString failure;
        try {
            PdfFileSaveService::writeUnique(document, dir.path(), "report.pdf");
        } catch (const PdfFileSaveError &e) {
            failure = e.message();
        }
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
        QVERIFY(!failure.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});
        QCOMPARE(readAll(dir.filePath("report.pdf")), QByteArray("earlier"));

        // With room again the same document is written whole under the next name.
        const QString path = PdfFileSaveService::writeUnique(document, dir.path(), "report.pdf");
        QCOMPARE(QFileInfo(path).fileName(), QString("report (2).pdf"));
        QCOMPARE(readAll(path), document);
    }

    // Exports of one document started together: every write gets a name of its own and each
    // file holds the bytes of its own write, none replaced and none failed.
    void concurrentWritesOfOneNameKeepEveryFile()
    {
        constexpr int writers = 6;
        for (int round = 0; round < 25; ++round) {
            QTemporaryDir dir;
            std::latch start(writers);
            QStringList paths(writers);
            QStringList errors(writers);
            std::vector<std::thread> threads;
            for (int i = 0; i < writers; ++i) {
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    try {
                        paths[i] = PdfFileSaveService::writeUnique(
                            QByteArray("document ") + QByteArray::number(i), dir.path(), "report.pdf");
                    } catch (const PdfFileSaveError &e) {
                        errors[i] = e.message();
                    }
                });
            }
            for (std::thread &thread : threads)
                thread.join();
            for (int i = 0; i < writers; ++i) {
                QVERIFY2(errors.at(i).isEmpty(), qPrintable(errors.at(i)));
                QCOMPARE(readAll(paths.at(i)), QByteArray("document ") + QByteArray::number(i));
            }
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), writers);
            QVERIFY(QFileInfo::exists(dir.filePath("report.pdf")));
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("report (%1).pdf").arg(writers))));
        }
    }

    void nameWithoutExtension()
    {
        QTemporaryDir dir;
        QCOMPARE(PdfFileSaveService::writeUnique("a", dir.path(), "report"), dir.filePath("report"));
        QCOMPARE(PdfFileSaveService::writeUnique("b", dir.path(), "report"),
                 dir.filePath("report (2)"));
    }

    // A fresh account has no documents folder: it is made before the first export.
    void missingFolderIsMade()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("home/Documents");
        const QString written = PdfFileSaveService::writeUnique("x", missing, "report.pdf");
        QCOMPARE(written, QDir(missing).filePath("report.pdf"));
        QCOMPARE(readAll(written), QByteArray("x"));
    }

    // A folder that cannot be made (a file stands in its way) fails at once, naming it.
    void folderThatCannotBeMadeFailsAtOnce()
    {
        QTemporaryDir dir;
        put(dir.filePath("blocker"), "file");
        const QString impossible = dir.filePath("blocker/Documents");
        try {
            PdfFileSaveService::writeUnique("x", impossible, "report.pdf");
            QFAIL("no error");
        } catch (const PdfFileSaveError &e) {
            QCOMPARE(e.path(), impossible);
        }
        QCOMPARE(readAll(dir.filePath("blocker")), QByteArray("file"));
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("Persian name kept") << u"گزارش احمد ولد محمود ۱۴۰۳-۰۱-۰۵.pdf"_qs
                                           << u"گزارش احمد ولد محمود ۱۴۰۳-۰۱-۰۵.pdf"_qs;
        QTest::newRow("separators and dot-dot") << "../../etc/passwd" << "etcpasswd";
        QTest::newRow("backslash path") << "..\\..\\Windows\\x.pdf" << "Windowsx.pdf";
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc\u0001.pdf") << "abc.pdf";
        QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*h.pdf" << "abcdefgh.pdf";
        QTest::newRow("reserved device name") << "con.pdf" << "_con.pdf";
        QTest::newRow("reserved device name, upper") << "LPT1" << "_LPT1";
        QTest::newRow("trailing dots") << "name. . ." << "name";
        QTest::newRow("only dots") << ".." << "document";
        QTest::newRow("hidden-file dot") << ".profile" << "profile";
        QTest::newRow("right-to-left override")
            << u"گزارش Ahmad\u202Efdp.exe ۱۴۰۳.pdf"_qs << u"گزارش Ahmadfdp.exe ۱۴۰۳.pdf"_qs;
        QTest::newRow("every directional control")
            << u"a\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061Cb.pdf"_qs
            << "ab.pdf";
        QTest::newRow("zero-width non-joiner kept") << u"می\u200Cشود.pdf"_qs
                                                    << u"می\u200Cشود.pdf"_qs;
    }
    void safeFileName()
    {
        QFETCH(QString, name);
        QTEST(PdfFileSaveService::safeFileName(name), "safe");
    }

    // A 300-letter client name is cut to what the folder's file system takes: the report
    // word, the date, the number and the extension stay; only whole letters go.
    void longNamesAreCutBeforeTheDate_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::newRow("Persian letters") << u"م"_qs;
        QTest::newRow("Latin letters") << "m";
        QTest::newRow("letters with a mark") << u"بِ"_qs;
        QTest::newRow("outside the basic plane") << u"\U0001D49C"_qs;
    }
    void longNamesAreCutBeforeTheDate()
    {
        QFETCH(QString, letter);
        QTemporaryDir dir;
        const QString date = u" ۱۴۰۳-۰۱-۰۵"_qs;
        const QString name = u"گزارش "_qs + letter.repeated(300) + date + ".pdf";
        const int limit = FileNameText::maxNameBytes(dir.path());
        QVERIFY(name.toUtf8().size() > limit);

        const QString first = PdfFileSaveService::writeUnique("one", dir.path(), name);
        const QString second = PdfFileSaveService::writeUnique("two", dir.path(), name);
        QCOMPARE(readAll(first), QByteArray("one"));
        QCOMPARE(readAll(second), QByteArray("two"));
        for (const QString &path : {first, second}) {
            const QString written = QFileInfo(path).fileName();
            QVERIFY(written.toUtf8().size() <= limit);
            QVERIFY(written.startsWith(u"گزارش "_qs + letter));
            const qsizetype cut = written.indexOf(date);
            QVERIFY(cut > 0);
            // Only whole letters before the date.
            const QString kept = written.mid(6, cut - 6);
            QCOMPARE(kept, letter.repeated(kept.size() / letter.size()));
        }
        QVERIFY(QFileInfo(first).fileName().endsWith(date + ".pdf"));
        QVERIFY(QFileInfo(second).fileName().endsWith(date + " (2).pdf"));
    }

    void fitNameCountsBytesOfUtf8()
    {
        // 2 bytes a letter: the date and ending take 13 bytes, "ab " 3, and 22 letters 44.
        const QString cut = PdfFileSaveService::fitName(u"ab "_qs + u"م"_qs.repeated(50) + " 1403",
                                                        " (2).pdf", 60);
        QCOMPARE(cut, u"ab "_qs + u"م"_qs.repeated(22) + " 1403 (2).pdf");
        QCOMPARE(cut.toUtf8().size(), 60);
        // A name that fits stays as it is.
        QCOMPARE(PdfFileSaveService::fitName("report 1403", ".pdf", 15), "report 1403.pdf");
    }

    // A client name with "/" and ".." ends as one file inside the folder.
    void unsafeNameStaysInTheFolder()
    {
        QTemporaryDir dir;
        const QString name = PdfFileSaveService::safeFileName(u"گزارش ../../x/y 1403.pdf"_qs);
        const QString written = PdfFileSaveService::writeUnique("x", dir.path(), name);
        QCOMPARE(QFileInfo(written).absolutePath(), QDir(dir.path()).absolutePath());
        QCOMPARE(QFileInfo(written).fileName(), u"گزارش xy 1403.pdf"_qs);
    }
};

QTEST_GUILESS_MAIN(tst_PdfFileSaveService)
#include "tst_pdf_file_save_service.moc"
