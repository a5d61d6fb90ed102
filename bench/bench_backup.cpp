// Memory of the encrypted backup file and of its restore, on a real encrypted workspace of
// 80,000 transactions (--quick: 2,000; --rows=N), each written as the store writes it (period
// links, Safe cash entry, an outbox operation still to push):
//   (a) saving the backup file: the peak resident memory above rest, over the file's size;
//   (b) restoring that file, read whole as the file picker reads it: the same.
// Each is held against 2x: the file's own bytes, and at most as much again for the work.
#include "backup/cloud_backup_service.h"
#include "ledger/offline_store.h"
#include "local/db.h"
#include "local/local_database.h"
#include "security/secure_store.h"
#include "resident_memory.h"
#include "support/signed_in_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const QString kPassword = QStringLiteral("correct horse battery");

template <typename T> auto wait(QCoro::Task<T> task)
{
    return TestDatabase::wait(std::move(task), 1800000);
}

// Gives freed memory back and starts a new peak at the present resident size; yields it.
double rest()
{
    malloc_trim(0);
    resetPeak();
    return residentMb("VmRSS");
}

QVariantMap deposit(const QString &client, int i)
{
    const QString stamp = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                              .addSecs(60LL * i)
                              .toString(Qt::ISODate);
    return QVariantMap{{"date_time", stamp},
                       {"type", "Deposit"},
                       {"sender_id", client},
                       {"sender_name", "Sender"},
                       {"receiver_type", "Other"},
                       {"custom_receiver_name", "Shop"},
                       {"sender_amount", 100.0 + i % 997},
                       {"sender_currency", i % 2 ? "Dollar" : "Afghani"},
                       {"commission_amount", 1.0},
                       {"note", QStringLiteral("Payment %1 for goods delivered").arg(i)},
                       {"status", "Confirmed"},
                       {"locale_name", "fa"},
                       {"money_route", "Safe"}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 80000;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument == QLatin1String("--quick"))
            rows = 2000;
        else if (argument.startsWith(QLatin1String("--rows=")))
            rows = argument.mid(7).toInt();
    }

    SignedInStore store;
    QStringList clients;
    for (int i = 0; i < 200; ++i)
        clients << store.addClient(QStringLiteral("Client %1").arg(i),
                                   QStringLiteral("07%1").arg(10000000 + i));
    auto db = store.database().open();
    for (int from = 0; from < rows; from += 5000) {
        const int to = std::min(rows, from + 5000);
        wait(db->transaction([&clients, from, to](Db &t) {
            for (int i = from; i < to; ++i)
                OfflineStore::createTransactionInDatabase(t, "device-bench",
                                                          deposit(clients.at(i % 200), i), "ws-1");
            return 0;
        }));
    }

    CloudBackupService::Collaborators quiet;
    quiet.syncRunning = [] { return false; };
    quiet.requestSync = []() -> QCoro::Task<void> { co_return; };
    quiet.delay = [](int) -> QCoro::Task<void> { co_return; };
    SecureStore *secrets = wait(SecureStore::instance());
    CloudBackupService service(db, secrets, nullptr, quiet);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.vbk"));

    // (a) The backup made and saved as the screen saves it.
    const double saveRest = rest();
    {
        const QByteArray container = wait(service.createPortableBackup(kPassword));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(container) != container.size() ||
            !file.commit())
            return 1;
    }
    const double savePeak = residentMb("VmHWM");
    const double fileMb = double(QFile(path).size()) / (1024.0 * 1024.0);

    // (b) The file read whole, as the picker hands it over, and restored.
    const double restoreRest = rest();
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        wait(service.restoreFromLocalBackup(bytes, kPassword));
    }
    const double restorePeak = residentMb("VmHWM");
    const qint64 restored =
        store.query(QStringLiteral("SELECT COUNT(*) AS n FROM \"transaction\";"))
            .first()
            .value(QStringLiteral("n"))
            .toLongLong();
    if (restored != rows)
        return 2;

    std::printf("backup file: %d transactions, %.1f MB\n", rows, fileMb);
    std::printf("(a) backup save peak above rest / file size: %.1f MB / %.1f MB = %.2fx (aim: "
                "at most 2x)\n",
                savePeak - saveRest, fileMb, (savePeak - saveRest) / fileMb);
    std::printf("(b) restore peak above rest / file size: %.1f MB / %.1f MB = %.2fx (aim: at "
                "most 2x)\n",
                restorePeak - restoreRest, fileMb, (restorePeak - restoreRest) / fileMb);
    return 0;
}
