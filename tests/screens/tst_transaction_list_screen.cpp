// The transaction list and the edit page over a real store: void of both transfer legs, the
// refusal a limited accountant sees, the filter banner, the list receipt in English with
// Kabul time, saving an edit, and screenshots in Dari and English.
#include "app/app_navigator.h"
#include "l10n/app_localizations.h"
#include "ledger/offline_store.h"
#include "ledger/transaction_cache_service.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "platform/preference_store.h"
#include "providers/permission_provider.h"
#include "providers/theme_provider.h"
#include "screens/edit_transaction_screen.h"
#include "screens/transaction_list_screen.h"
#include "support/signed_in_store.h"
#include "support/task_watch.h"
#include "support/widget_test_support.h"
#include "utils/json_codec.h"
#include "widgets/app_button.h"
#include "widgets/app_message.h"
#include "widgets/app_theme_applier.h"
#include "widgets/dialog_presenter.h"
#include "widgets/screen_guard.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

// Persian as written in Afghanistan. Its text direction is right to left, and list() and
// screenshots() copy that direction to the layout, because setting a locale on a widget does not
// turn its layout round.
QLocale dari()
{
    return QLocale(QLocale::Persian, QLocale::Afghanistan);
}

QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

// Drives the real list and edit screens against a store that init() builds anew for each test. The
// usual path is create() to write rows, list() to open the screen once they are loaded, then an
// action on the screen and a look at both the widgets and the store. Dialogs are answered from
// m_answers, which a test has to fill before the action that opens the dialog.
class tst_TransactionListScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStore> m_store;
    // Client ids given out by the store in init(). create() puts m_ahmad in as the sender, so it
    // can only be used after init() has run.
    QString m_ahmad, m_bahram;
    // Result for each dialog, by the dialog's object name. A name that is not listed gets
    // Rejected, so a forgotten entry looks like a user who cancelled.
    QMap<QString, int> m_answers;
    // Object names of the dialogs that came up during the test, in order, whatever the answer was.
    QStringList m_presented;

    // Rewrites only two keys of the stored accountant profile and puts the rest back as it was
    // read, so the identity in it survives a change of level.
    void setAccess(const QString &level)
    {
        PreferenceStore &prefs = PreferenceStore::instance();
        QVariantMap profile = JsonCodec::decodeObject(prefs.string("accountant").toUtf8());
        profile.insert("status", "active");
        profile.insert("access_level", level);
        prefs.setValue("accountant", QString::fromUtf8(JsonCodec::encode(profile)));
        prefs.setValue("userType", "accountant");
    }
    // Stores a confirmed withdrawal of 1,500 Dollar from Ahmad to the outside receiver Rahim, with
    // the given keys laid over it, and returns its id. A default is blanked by passing a null
    // QVariant, as the transfers do with custom_receiver_name.
    QString create(const QVariantMap &changes)
    {
        QVariantMap form{{"date_time", "2024-03-20T10:15:00Z"},
                         {"type", "Withdrawal"},
                         {"sender_id", m_ahmad},
                         {"sender_name", "Ahmad"},
                         {"receiver_type", "Other"},
                         {"custom_receiver_name", "Rahim"},
                         {"sender_amount", 1500.0},
                         {"sender_currency", "Dollar"},
                         {"status", "Confirmed"},
                         {"locale_name", "en"},
                         {"money_route", "External"}};
        // insert() replaces the value of a key that is already there, so the caller's value wins
        // over the default; keys the default form lacks are simply added.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            form.insert(it.key(), it.value());
        return SignedInStore::wait(OfflineStore::createTransaction(form)).value("id").toString();
    }
    // Returns a shown screen whose first load is over, so callers can read shownTransactions() at
    // once. The caller owns it and has to let it go before cleanup() drops the store, which a
    // local variable does.
    std::unique_ptr<TransactionListScreen> list(const QLocale &locale, int width = 420)
    {
        auto s = std::make_unique<TransactionListScreen>(nullptr, nullptr);
        s->setLocale(locale);
        s->setLayoutDirection(locale.textDirection());
        s->resize(width, 800);
        s->show();
        // qFail() records the failure but does not by itself end the calling test, so after a
        // timeout the screen is still returned and later checks may fail as well.
        if (!QTest::qWaitFor([&] { return !s->loader().isLoading(); }, 30000))
            QTest::qFail("the list never finished its first load", __FILE__, __LINE__);
        return s;
    }
    // Counts table rows, not transactions as the user sees them: an internal transfer has two legs
    // and counts as two until it is voided.
    int liveRows()
    {
        return m_store
            ->query(
                "SELECT tx_id FROM \"transaction\" WHERE voided_at IS NULL AND deleted_at IS NULL")
            .size();
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init()
    {
        m_store = std::make_unique<SignedInStore>();
        TransactionCacheService::resetForTesting();
        setAccess("full");
        m_ahmad = m_store->addClient("Ahmad", "0700000001");
        m_bahram = m_store->addClient("Bahram", "0700000002");
        m_answers.clear();
        m_presented.clear();
        // The answer is looked up when a dialog appears, not here, so entries added later in the
        // test count. A value is returned for every dialog, so none is left waiting for a user.
        setDialogAnswerer([this](QDialog *d) -> std::optional<int> {
            m_presented << d->objectName();
            return m_answers.value(d->objectName(), QDialog::Rejected);
        });
    }
    // Runs after a failed check too, which is why the process-wide hooks and the theme are put
    // back here and not only at the end of the tests that change them.
    void cleanup()
    {
        setDialogAnswerer({});
        // A test's sharer may hold references to that test's local variables, so it must not
        // outlive the test.
        TransactionListScreen::setReceiptSharer({});
        AppThemeApplier::apply(ThemeProvider::lightTheme());
        TransactionCacheService::resetForTesting();
        m_store.reset();
    }

    // Beside the dashboard's bottom bar, whose centre button starts a new transaction, the
    // list shows no second one; without that bar (a wide window, the page on its own) it does.
    void oneNewTransactionButton()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *screen = new TransactionListScreen(nullptr, nullptr);
        column->addWidget(screen);
        auto *centre = new QPushButton(QStringLiteral("+"));
        centre->setObjectName(QStringLiteral("dashboard-add-transaction"));
        column->addWidget(centre);
        screen->setLocale(english());
        window.resize(408, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *own = screen->findChild<QPushButton *>(QStringLiteral("transactionAddButton"));
        // The button has to exist even while it is hidden; the next check is about visibility, not
        // about a missing widget.
        QVERIFY(own);
        QTRY_VERIFY(!own->isVisibleTo(&window));
        // The window grows wide: the dashboard hides its bottom bar as the page is resized.
        centre->hide();
        // Hiding the bar and widening the window come together, so the check below does not tell
        // which of the two brings the button back.
        window.resize(1400, 800);
        QTRY_VERIFY(own->isVisibleTo(&window));
    }

    // Each row is a framed card: the application's rule for list views drew a second frame
    // round all of them.
    void cardsAreFramedOnce()
    {
        TransactionListScreen screen(nullptr, nullptr);
        screen.setLocale(english());
        screen.resize(408, 800);
        screen.show();
        // Style rules take effect when a widget is shown, so the frame width is read only after
        // that.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *list = screen.findChild<QListView *>(QStringLiteral("transactionList"));
        QVERIFY(list);
        QCOMPARE(list->frameWidth(), 0);
    }

    void voidRemovesBothTransferLegs()
    {
        create({{"money_route", "InternalTransfer"},
                {"receiver_type", "Client"},
                {"receiver_id", m_bahram},
                {"receiver_name", "Bahram"},
                {"custom_receiver_name", QVariant()}});
        create({});
        // Two legs of the transfer and one plain withdrawal make three rows.
        QCOMPARE(liveRows(), 3);
        auto s = list(english());
        QCOMPARE(s->shownTransactions().size(), 3);
        // The last entry has to be a leg of the transfer. Were it the plain withdrawal, voiding it
        // would leave two live rows instead of the one expected below.
        const QString legId = s->shownTransactions().last().id;
        m_answers["deleteTransactionDialog"] = QDialog::Accepted;
        SignedInStore::wait(s->deleteTransaction(legId));
        QCOMPARE(liveRows(), 1);
        auto *bar = s->findChild<AppMessageBar *>("appMessageBar");
        QVERIFY(bar);
        QCOMPARE(bar->text(), "Transaction deleted successfully.");
        // The store is already checked above; the list catches up through a reload of its own, so
        // its size is polled.
        QTRY_COMPARE(s->shownTransactions().size(), 1);
    }

    void limitedAccountantIsRefused()
    {
        const QString id = create({});
        // Lowered only after the row has been created with full access, and before the list opens.
        setAccess("limited");
        auto s = list(english());
        // The confirmation is accepted on purpose: with a rejected dialog the row would survive
        // for the wrong reason.
        m_answers["deleteTransactionDialog"] = QDialog::Accepted;
        SignedInStore::wait(s->deleteTransaction(id));
        QCOMPARE(liveRows(), 1);
        auto *bar = s->findChild<AppMessageBar *>("appMessageBar");
        QVERIFY(bar && bar->kind() == AppMessageKind::error);
        // The refusal is in Dari even though the screen is English.
        QVERIFY(bar->text().contains("سطح دسترسی"));

        // This provider is filled by hand and does not depend on the level stored above; the guard
        // is asked separately whether it would show the edit page.
        PermissionProvider permissions;
        permissions.updatePermissions({{"status", "active"}, {"access_level", "limited"}});
        ScreenGuard guard(&permissions, "edit_transaction_screen",
                          new EditTransactionScreen(s->shownTransactions().first(), {}));
        QVERIFY(!guard.isShowingScreen());
    }

    void filterBannerAndCount()
    {
        create({});
        create({{"type", "Deposit"}, {"money_route", "External"}});
        auto s = list(english());
        QCOMPARE(s->findChild<QLabel *>("transactionCount")->text(), "Transactions: 2");
        TransactionListFilter f;
        // One withdrawal and one deposit are stored, so this filter takes the count from 2 to 1.
        f.type = TransactionType::Deposit;
        s->applyFilter(f);
        QVERIFY(s->findChild<QWidget *>("transactionFilterBanner")->isVisible());
        QCOMPARE(s->findChild<QLabel *>("transactionFilterBannerText")->text(),
                 "A filter is active");
        QCOMPARE(s->findChild<QLabel *>("transactionCount")->text(), "Transactions: 1");
        // Clearing the filter first makes the empty list below the work of the search text alone.
        QTest::mouseClick(s->findChild<QWidget *>("transactionFilterBannerClear"), Qt::LeftButton);
        QVERIFY(!s->findChild<QWidget *>("transactionFilterBanner")->isVisible());
        s->findChild<QLineEdit *>("transactionSearch")->setText("zzz");
        QVERIFY(s->findChild<QWidget *>("transactionEmpty")->isVisible());
        QCOMPARE(s->findChild<QLabel *>("transactionEmptySearch")->text(),
                 "No results found for “zzz”");
    }

    // In English the status line stays Dari; the time is the stored stamp's Kabul time.
    void listReceiptInEnglish()
    {
        // A note of blanks only counts as no note: the receipt must have no note line, which is
        // checked further down.
        create({{"note", "  "}, {"status", "Confirmed"}});
        auto s = list(english());
        const QString text = s->buildTransactionReceipt(s->shownTransactions().first());
        const QStringList lines = text.split('\n');
        // U+200F, the right-to-left mark, opens the text so that a reader lays it out from the
        // right even where a line begins with Latin letters.
        QVERIFY(lines.first().startsWith(QChar(0x200F)));
        QVERIFY(lines.contains("Client account receipt"));
        // The stored stamp is 10:15 UTC; Kabul is 4:30 ahead, which gives 14:45. 20 March 2024 is
        // the first day of 1403 in the solar calendar. The digits stay Dari under an English
        // label.
        QVERIFY(lines.contains("Time: ۱۴۰۳/۰۱/۰۱ - ۱۴:۴۵"));
        QVERIFY(lines.contains("Account: Ahmad"));
        QVERIFY(lines.contains("Transaction type: Paid"));
        QVERIFY(lines.contains("Paid amount: ۱,۵۰۰ Dollar"));
        QVERIFY(lines.contains("گیرنده: Rahim"));
        QVERIFY(lines.contains("وضعیت: Confirmed"));
        QCOMPARE(lines.filter("یادداشت").size(), 0);
        // Third from the end: two more lines follow the thanks.
        QCOMPARE(lines.at(lines.size() - 3), "با تشکر از اعتماد شما");
    }

    // "Send receipt" hands the text and the picture, whose balances are the sender's as they
    // are now; with no test sharer the receipt share dialog opens.
    void sendReceiptHandsTextAndPicture()
    {
        create({{"sender_amount", 100.0}});
        create({{"sender_amount", 40.0}, {"date_time", "2024-03-21T08:00:00Z"}});
        auto s = list(english());
        QString text;
        std::optional<ReceiptImageData> data;
        // The sharer takes the place of the share dialog and copies what it is handed into the
        // locals above, which it holds by reference.
        TransactionListScreen::setReceiptSharer(
            [&](QWidget *, QString shared, ReceiptImageData image) -> QCoro::Task<void> {
                text = shared;
                data = image;
                co_return;
            });
        Transaction first;
        // Picked by amount, so the test does not depend on the order of the list.
        for (const Transaction &t : s->shownTransactions())
            if (t.senderAmount == 100.0)
                first = t;
        awaitTask(s->shareTransactionReceipt(first));
        QVERIFY(text.contains("Paid amount: ۱۰۰ Dollar"));
        QVERIFY(data);
        QCOMPARE(data->amount, "۱۰۰");
        QCOMPARE(data->receiverName, std::optional<QString>("Rahim"));
        QStringList balances;
        for (const ReceiptBalanceLine &line : data->balanceLines)
            balances << line.text;
        // The receipt is for the payment of 100, but the balance also counts the later one of 40:
        // 100 + 40 = 140.
        QVERIFY2(balances.join('|').contains("۱۴۰"), qPrintable(balances.join('|'))); // both payments

        TransactionListScreen::setReceiptSharer({});
        awaitTask(s->shareTransactionReceipt(first));
        // Exactly one dialog in the whole test, so the first share, which had a sharer, opened
        // none.
        QCOMPARE(m_presented, QStringList{"receipt-share-dialog"});
    }

    // A sync that changes nothing shown, then one that brings a newer transaction, leave the
    // list where it was: the same current card, still selected, the same scroll place.
    void aRefreshKeepsTheListsPlace()
    {
        // Thirty stamps one hour apart, from 08:00 on 1 March to 13:00 on 2 March, so no two rows
        // tie in the order by time.
        const QDateTime first(QDate(2024, 3, 1), QTime(8, 0), QTimeZone::utc());
        for (int i = 0; i < 30; ++i)
            create({{"date_time", first.addSecs(i * 3600).toString(Qt::ISODate)}});
        auto s = list(english());
        auto *view = s->findChild<QListView *>("transactionList");
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 30);
        const QString id = s->shownTransactions().at(15).id;
        view->setCurrentIndex(view->model()->index(15, 0));
        view->scrollTo(view->currentIndex(), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const int scroll = view->verticalScrollBar()->value();
        // Without this the later comparison could pass with 0 on both sides, proving nothing about
        // the place being kept.
        QVERIFY(scroll > 0);
        // Turns a row into a transaction id through the list as it is at the time of the call, so
        // the same helper works before and after a refresh.
        const auto idOf = [&](const QModelIndex &index) {
            return index.isValid() ? s->shownTransactions().at(index.row()).id : QString();
        };
        const auto selectedIds = [&] {
            QStringList ids;
            for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
                ids << idOf(index);
            return ids;
        };
        QCOMPARE(selectedIds(), QStringList{id});

        // The spy has to be in place before the signal goes out, or a quick refresh could be
        // missed.
        QSignalSpy changed(&s->loader(), &TransactionListLoader::changed);
        Q_EMIT WorkspaceDataRefreshNotifier::instance().changed();
        // The spy is part of the condition because the loader also looks idle before the refresh
        // has begun; the two flags alone could let the wait end at once.
        QTRY_VERIFY(!changed.isEmpty() && !s->loader().isLoading() && !s->loader().isRefreshing());
        QCoreApplication::processEvents();
        QCOMPARE(s->shownTransactions().size(), 30);
        QCOMPARE(idOf(view->currentIndex()), id);
        QCOMPARE(selectedIds(), QStringList{id});
        QCOMPARE(view->verticalScrollBar()->value(), scroll);

        create({{"date_time", first.addDays(30).toString(Qt::ISODate)}});
        // Awaited before the signal, so the refresh starts with the cache already marked.
        SignedInStore::wait(TransactionCacheService::markDirty());
        Q_EMIT WorkspaceDataRefreshNotifier::instance().changed();
        QTRY_COMPARE(s->shownTransactions().size(), 31);
        QTRY_VERIFY(!s->loader().isRefreshing());
        // Compared by id because the row may change: a newer card placed in front moves this one
        // from row 15 to 16. The scroll value is not compared again, since an added card can shift
        // it.
        QCOMPARE(idOf(view->currentIndex()), id);
        QCOMPARE(selectedIds(), QStringList{id});
    }

    void editSavesThroughTheStore()
    {
        create({{"money_route", "Safe"},
                {"receiver_amount", 1500.0},
                {"receiver_currency", "Dollar"}});
        auto s = list(english());
        bool updated = false;
        EditTransactionScreen edit(s->shownTransactions().first(), [&] { updated = true; });
        edit.setLocale(english());
        edit.resize(420, 900);
        edit.show();
        // The form fills its client list asynchronously; the test neither reads nor submits it
        // before that is done.
        QTRY_VERIFY(!edit.form().isLoadingClients);
        QCOMPARE(edit.findChild<QLabel *>("addTransactionTitle")->text(), "Edit transaction");
        QVERIFY(!edit.findChild<QWidget *>("internalLegNotice")->isVisible());
        QVERIFY(edit.findChild<QWidget *>("receiverPhoneCard")->isVisible());
        auto *commission = edit.findChild<QLineEdit *>("commissionField");
        // Emptied first, since the typed keys would otherwise join the text already in the field.
        // Typing, unlike setText(), goes through the field's key handling as a user's input does.
        commission->clear();
        QTest::keyClicks(commission, "25");
        // The stored payment is credited back: the Safe held nothing before it either.
        m_answers["negativeSafeDialog"] = QDialog::Accepted;
        SignedInStore::wait(edit.submitForm());
        QVERIFY(updated);
        const auto rows = m_store->query("SELECT commission_amount, rev FROM \"transaction\"");
        QCOMPARE(rows.first().value("commission_amount").toDouble(), 25.0);
        // One edit after the creation leaves the revision at 2; a second write of the same save
        // would show here.
        QCOMPARE(rows.first().value("rev").toLongLong(), 2);
    }

    void screenshots_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("tag");
        QTest::newRow("fa") << dari() << "fa";
        QTest::newRow("en") << english() << "en";
    }
    // Each language is drawn in two themes and two widths, giving four pictures of the list and
    // four of the edit page. The same pass checks that nothing sticks out on the right.
    void screenshots()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, tag);
        create({{"money_route", "InternalTransfer"},
                {"receiver_type", "Client"},
                {"receiver_id", m_bahram},
                {"receiver_name", "Bahram"},
                {"custom_receiver_name", QVariant()},
                {"receiver_amount", 105000.0},
                {"receiver_currency", "Afghani"},
                {"note", "A long note that has to be cut at the end of the card"}});
        create({{"type", "Deposit"}, {"status", "Pending"}});
        for (bool dark : {false, true}) {
            AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
            const QString theme = dark ? "dark" : "light";
            for (int width : {340, 900}) {
                auto s = list(locale, width);
                TransactionListFilter f;
                // Every stored row is dated 20 March 2024, so this range is an active filter that
                // still hides nothing.
                f.startDate = QDate(2024, 3, 1);
                f.endDate = QDate(2024, 3, 31);
                s->applyFilter(f);
                QCoreApplication::processEvents();
                QVERIFY(
                    !WidgetTestSupport::saveScreenshot(
                         s.get(), QString("transaction_list_%1_%2_%3").arg(tag, theme).arg(width))
                         .isEmpty());
                // The last entry has to be a leg of the transfer, because the notice checked below
                // belongs to such legs.
                EditTransactionScreen edit(s->shownTransactions().last(), {});
                edit.setLocale(locale);
                edit.setLayoutDirection(locale.textDirection());
                edit.resize(width, 1900);
                edit.show();
                QTRY_VERIFY(!edit.form().isLoadingClients);
                QVERIFY(edit.findChild<QWidget *>("internalLegNotice")->isVisible());
                WidgetTestSupport::saveScreenshot(
                    &edit, QString("edit_transaction_leg_%1_%2_%3").arg(tag, theme).arg(width));
                for (QWidget *w : edit.findChildren<QWidget *>()) {
                    if (!w->isVisible() || w->objectName().isEmpty())
                        continue;
                    // Brought into the page's own coordinates, since nested widgets have positions
                    // relative to their parents. QRect::right() is x + width - 1: at width 340 a
                    // widget filling the page ends at 339, and the check allows up to 341.
                    const QRect r(w->mapTo(&edit, QPoint(0, 0)), w->size());
                    QVERIFY2(r.right() <= edit.width() + 1, qPrintable(w->objectName()));
                }
            }
        }
    }
};

// Supplies main() with a QApplication and runs the slots. The .moc include after it is needed
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(tst_TransactionListScreen)
#include "tst_transaction_list_screen.moc"
