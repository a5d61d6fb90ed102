// The client list over a real encrypted store: loading, search and the count line, the
// phone-collision notice with its only menu entry and the discard, the error view of a
// ledger that cannot be read, and the screens its menu and add button open.
#include "ledger/offline_store.h"
#include "ledger/workspace_data_refresh_notifier.h"
#include "screens/add_client_screen.h"
#include "screens/client_list_model.h"
#include "screens/client_list_screen.h"
#include "screens/edit_client_screen.h"
#include "support/client_screen_fixture.h"
#include "support/widget_test_support.h"
#include "widgets/dialog_presenter.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Types text key by key, any script (keyClicks knows only ASCII keys).
void typeText(QWidget *widget, const QString &text)
{
    // Sends one click event per QChar with the character as its text, so the key code does not
    // matter. A character outside the basic plane would arrive as two halves.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Checks the client list against the fixture's store rather than scripted answers. Each test
// writes clients to the store first, opens the screen with shownScreen(), which returns once the
// first load is over, and then compares widgets found by object name. Later store changes reach
// the list only through a reload: a retry, a data notice, an explicit loadClients() or the end of
// a discard. The screen is a local of each test, so it is destroyed before cleanup() drops the
// fixture it points into.
class tst_ClientListScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClientScreenFixture> m_f;

    // Takes the task by value because a QCoro task can be moved but not copied; callers with a
    // named task must std::move it.
    template <typename T> static auto wait(QCoro::Task<T> task)
    {
        return SignedInStore::wait(std::move(task));
    }
    // A missing label gives a text such as "<missing client-list-count>", so the comparison fails
    // with the name in its output instead of crashing on null.
    static QString text(QWidget *root, const char *name)
    {
        auto *label = root->findChild<QLabel *>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    // Compares object names, not visible texts, so the result does not depend on the language.
    static QStringList menuEntries(QMenu *menu)
    {
        QStringList names;
        for (QAction *action : menu->actions())
            names << action->objectName();
        return names;
    }
    // Opens a 400 x 720 screen in the given locale and returns it once its first load has ended,
    // failed loads included. The wait sits in a lambda of its own because the QTRY macros return
    // without a value on failure, which this method cannot do. A timeout is thus recorded as a
    // failure, but the screen is still returned.
    std::unique_ptr<ClientListScreen> shownScreen(const QLocale &locale = QLocale::English)
    {
        // Set before the screen is built, so anything that reads the default locale during
        // construction gets the right one. cleanup() puts English back.
        QLocale::setDefault(locale);
        auto screen = std::make_unique<ClientListScreen>(&m_f->permissions());
        screen->setLocale(locale);
        screen->setLayoutDirection(locale.textDirection());
        screen->resize(400, 720);
        screen->show();
        // The screen's own first load, and no other: a second one started here could still
        // be reading when a test's later notice or change comes.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 60000); }();
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { WidgetTestSupport::prepareApplication(); }
    void init() { m_f = std::make_unique<ClientScreenFixture>(); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::English);
        // Answerers set in a test may capture its locals by reference, so none may outlive it.
        setDialogAnswerer({});
        m_f.reset();
    }

    void searchesAndCounts()
    {
        m_f->store().addClient("Ahmad", "0700112233");
        m_f->store().addClient("karim", "0799000001");
        m_f->store().addClient("Mina", "0788000002");
        auto screen = shownScreen();
        QCOMPARE(screen->listView()->model()->rowCount(), 3);
        QCOMPARE(text(screen.get(), "client-list-count"), QString("Clients: 3"));
        QCOMPARE(text(screen.get(), "client-list-heading"), QString("All clients"));

        auto *search = screen->findChild<QLineEdit *>("client-list-search");
        // Persian digits must find a number stored in ASCII ones: "۰۷۰۰" is 0700, which occurs in
        // Ahmad's 0700112233 but not in 0799000001 or 0788000002.
        typeText(search, QString("۰۷۰۰"));
        QCOMPARE(screen->listView()->model()->rowCount(), 1);
        QCOMPARE(screen->filteredClients().first().fullName, QString("Ahmad"));
        QCOMPARE(text(screen.get(), "client-list-count"), QString("Clients: 1"));
        QCOMPARE(text(screen.get(), "client-list-heading"), QString("Search results"));

        // Upper case must find the name stored as "karim", so the search ignores case.
        search->setText("KARIM");
        QCOMPARE(screen->filteredClients().first().fullName, QString("karim"));

        search->setText("zzz");
        QVERIFY(screen->findChild<QWidget *>("client-list-empty")->isVisible());
        QCOMPARE(text(screen.get(), "client-list-empty-query"),
                 QString("No results found for “zzz”"));
        WidgetTestSupport::saveScreenshot(screen.get(), "client_list_en_no_results");
    }

    void emptyLedgerShowsOnlyTheEmptyLine()
    {
        auto screen = shownScreen();
        QVERIFY(!screen->isLoading());
        QCOMPARE(text(screen.get(), "client-list-empty-text"), QString("No clients found"));
        // The line that quotes the search text makes no sense without a search, so it stays hidden
        // here.
        QVERIFY(!screen->findChild<QLabel *>("client-list-empty-query")->isVisible());
        QVERIFY(!screen->findChild<QWidget *>("client-list-error")->isVisible());
    }

    // A ledger that cannot be read must not look like one without clients: the error view
    // says so in the catalogue's words (never the raw error), and its retry reads again.
    void aFailedFirstLoadShowsTheErrorView()
    {
        // Signing out before the screen exists makes its very first load fail, so there is no
        // earlier list to fall back on.
        m_f->store().signOut();
        auto screen = shownScreen();
        QVERIFY(screen->findChild<QWidget *>("client-list-error")->isVisible());
        QVERIFY(!screen->findChild<QWidget *>("client-list-empty")->isVisible());
        QCOMPARE(text(screen.get(), "load-error-message"), QString("Could not load information."));
        // No count of clients over a ledger that was not read.
        QVERIFY(!screen->findChild<QWidget *>("client-list-count")->isVisible());

        // The store is readable again before the retry, so the same screen has to recover without
        // being rebuilt.
        m_f->store().signIn("ws-1", "0700000034");
        m_f->store().addClient("Ahmad", "0700112233");
        QSignalSpy finished(screen.get(), &ClientListScreen::loadFinished);
        auto *retry = screen->findChild<QPushButton *>("load-error-retry");
        QVERIFY(retry && retry->isVisible());
        QTest::mouseClick(retry, Qt::LeftButton);
        // Counted, not waited for: a load whose reads are all done before it looks may end
        // inside the click, before a wait would start listening.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QVERIFY(!screen->findChild<QWidget *>("client-list-error")->isVisible());
        QVERIFY(screen->findChild<QWidget *>("client-list-view")->isVisible());
        QVERIFY(screen->findChild<QWidget *>("client-list-count")->isVisible());
        QCOMPARE(screen->clients().size(), 1);
    }

    void aLaterLoadWinsOverAnEarlierOne()
    {
        m_f->store().addClient("Ahmad", "0700112233");
        auto screen = shownScreen();
        // The first load is still reading when the second starts; the first must not apply.
        auto first = screen->loadClients();
        // Added between the two loads: the first may have read only Ahmad, so a final size of 2
        // needs the second load's result to stay in place.
        m_f->store().addClient("Bashir", "0700112244");
        wait(screen->loadClients());
        // The first load is also run to its end before the check; otherwise it could overwrite the
        // newer list after the test had looked.
        wait(std::move(first));
        QCOMPARE(screen->clients().size(), 2);
    }

    void ordinaryClientsGetEdit()
    {
        const QString id = m_f->store().addClient("Ahmad", "0700112233");
        auto screen = shownScreen();
        QMenu *menu = screen->showCardMenu(0, QPoint(10, 10));
        QCOMPARE(menuEntries(menu), QStringList({"edit", "archive_or_close", "reset_password"}));
        // Relies on the order checked just above: "edit" is the first action.
        menu->actions().first()->trigger();
        EditClientScreen *edit = nullptr;
        // The menu hands back no pointer to the screen it opens, so it is looked up by type among
        // the top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *e = qobject_cast<EditClientScreen *>(w))
                edit = e;
        }
        QVERIFY(edit);
        QCOMPARE(edit->client().id, id);
        edit->close();
    }

    void phoneCollisionClientsCanOnlyBeDiscarded()
    {
        m_f->store().addClient("Kept", "0700112233");
        const QString refused = m_f->store().addClient("Refused", "0700112299");
        m_f->markPhoneCollision(refused);
        auto screen = shownScreen();
        QVERIFY(screen->findChild<QWidget *>("client-list-collision-notice")->isVisible());
        QCOMPARE(screen->phoneCollisionClientIds(), QSet<QString>{refused});
        // Finds the row by id instead of assuming an order. With two clients, the refused one is
        // in row 1 if it is not in row 0.
        const int row = screen->filteredClients().at(0).id == refused ? 0 : 1;
        QMenu *menu = screen->showCardMenu(row, QPoint(10, 10));
        QCOMPARE(menuEntries(menu), QStringList{"discard_phone_collision"});
        WidgetTestSupport::saveScreenshot(screen.get(), "client_list_en_collision");

        // The notice stays while a search hides the client.
        screen->findChild<QLineEdit *>("client-list-search")->setText("Kept");
        QVERIFY(screen->findChild<QWidget *>("client-list-collision-notice")->isVisible());

        QString asked;
        // Reads the title while the dialog still exists, then accepts, which lets the discard go
        // ahead.
        setDialogAnswerer([&](QDialog *dialog) -> std::optional<int> {
            asked = dialog->findChild<QLabel *>("discard-collision-title")->text();
            return QDialog::Accepted;
        });
        // Uses clients() because the search for "Kept" still hides the refused client from
        // filteredClients(). The row was found before the search, so this relies on both lists
        // having the same order when nothing is filtered.
        wait(screen->discardPhoneCollisionClient(screen->clients().at(row == 0 ? 0 : 1)));
        QCOMPARE(asked, QString("Unsynchronized client registration"));
        QVERIFY(m_f->store().query("SELECT 1 FROM client WHERE client_id = ?", {refused}).isEmpty());
        // The queued change must go along with the client row; one left behind would refer to a
        // client that is no longer there.
        QVERIFY(m_f->store().query("SELECT 1 FROM change_log WHERE entity_id = ?", {refused})
                    .isEmpty());
        // Checked without a further wait, so the task returned by the discard must not end before
        // the list has been read again.
        QCOMPARE(screen->clients().size(), 1);
        QVERIFY(!screen->findChild<QWidget *>("client-list-collision-notice")->isVisible());
    }

    void aCancelledDiscardKeepsTheRegistration()
    {
        const QString refused = m_f->store().addClient("Refused", "0700112299");
        m_f->markPhoneCollision(refused);
        auto screen = shownScreen();
        setDialogAnswerer([](QDialog *) -> std::optional<int> { return QDialog::Rejected; });
        wait(screen->discardPhoneCollisionClient(screen->clients().first()));
        // Asks the store rather than the screen, since a list that was not reloaded would show the
        // client either way.
        QCOMPARE(m_f->store().query("SELECT 1 FROM client WHERE client_id = ?", {refused}).size(), 1);
    }

    void reloadsOnTheDataNotice()
    {
        auto screen = shownScreen();
        QVERIFY(screen->clients().isEmpty());
        // Written straight to the store after the first load. The spy below is also created after
        // that load, so it counts only the reload.
        m_f->store().addClient("Ahmad", "0700112233");
        QSignalSpy loads(screen.get(), &ClientListScreen::loadFinished);
        WorkspaceDataRefreshNotifier::notifyWorkspaceChanged("ws-1");
        // The reload may end inside the notice itself: counted rather than waited for.
        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 5000);
        QCOMPARE(screen->clients().size(), 1);
    }

    // A reload on the data notice, then one that brings a new client, leave the list where it
    // was: the same current card, still selected, the same scroll place.
    void aReloadKeepsTheListsPlace()
    {
        // Twenty cards overflow the 720 high screen. The number is padded to two digits, "Client
        // 00" to "Client 19", so name order matches number order, and the phones run from
        // 0700112210 to 0700112229 without a repeat.
        for (int i = 0; i < 20; ++i)
            m_f->store().addClient(QString("Client %1").arg(i, 2, 10, QChar('0')),
                                   QString("07001122%1").arg(10 + i));
        auto screen = shownScreen();
        QListView *list = screen->listView();
        QCOMPARE(list->model()->rowCount(), 20);
        // Remembers the client id, not the row, because a reload may move the card to another row.
        const QString id =
            list->model()->index(10, 0).data(ClientListModel::ClientIdRole).toString();
        list->setCurrentIndex(list->model()->index(10, 0));
        list->scrollTo(list->currentIndex(), QAbstractItemView::PositionAtTop);
        // Lets pending layout and scrolling finish, so the value read next is the settled one.
        QCoreApplication::processEvents();
        const int scroll = list->verticalScrollBar()->value();
        // At 0 the later comparison would prove nothing, as a list thrown back to the top would
        // also pass it.
        QVERIFY(scroll > 0);
        // Reads the selection apart from the current index: a model reset can lose either one, so
        // both have to be restored.
        const auto selectedIds = [list] {
            QStringList ids;
            for (const QModelIndex &index : list->selectionModel()->selectedIndexes())
                ids << index.data(ClientListModel::ClientIdRole).toString();
            return ids;
        };
        QCOMPARE(selectedIds(), QStringList{id});

        QSignalSpy loads(screen.get(), &ClientListScreen::loadFinished);
        WorkspaceDataRefreshNotifier::notifyWorkspaceChanged("ws-1");
        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 5000);
        QCoreApplication::processEvents();
        QCOMPARE(list->model()->rowCount(), 20);
        QCOMPARE(list->currentIndex().data(ClientListModel::ClientIdRole).toString(), id);
        QCOMPARE(selectedIds(), QStringList{id});
        QCOMPARE(list->verticalScrollBar()->value(), scroll);

        // The checks after this go by id, so they also hold if the new client lands above and
        // pushes the card from row 10 to row 11.
        m_f->store().addClient("Aaron", "0700112299");
        WorkspaceDataRefreshNotifier::notifyWorkspaceChanged("ws-1");
        // The spy has counted since before the first notice, so the second reload brings it to 2.
        QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 2, 5000);
        QCOMPARE(list->model()->rowCount(), 21);
        QCOMPARE(list->currentIndex().data(ClientListModel::ClientIdRole).toString(), id);
        QCOMPARE(selectedIds(), QStringList{id});
    }

    // Scrolled to the end, the floating add button covers nothing of the last card, its menu
    // included, at either width and in either direction.
    void addButtonLeavesTheLastCardFree_data()
    {
        // The column names and types must match the QFETCH lines of the test, which look them up
        // by name.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("en 408") << "en" << 408;
        QTest::newRow("fa 408") << "fa" << 408;
        QTest::newRow("fa 1200") << "fa" << 1200;
    }
    void addButtonLeavesTheLastCardFree()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        // Twelve clients make the list longer than the 640 high window, so there is an end to
        // scroll to.
        for (int i = 0; i < 12; ++i)
            m_f->store().addClient(QString("Client %1").arg(i), QString("07001122%1").arg(10 + i));
        auto screen = shownScreen(language == "fa" ? QLocale(QLocale::Persian, QLocale::Afghanistan)
                                                   : QLocale(QLocale::English));
        screen->resize(width, 640);
        // The resize has to reach the list and the floating button before their positions are
        // used.
        QCoreApplication::processEvents();
        QListView *list = screen->listView();
        QVERIFY(list->model()->rowCount() >= 12);
        list->scrollToBottom();
        QCoreApplication::processEvents();
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        const QRect item = list->visualRect(last);
        QVERIFY(item.isValid());
        auto *add = screen->findChild<QWidget *>("client-list-add");
        QVERIFY(add->isVisible());
        // visualRect() gives viewport coordinates while the button's geometry is in those of its
        // parent, so the button is mapped over before the two are compared. This holds as long as
        // the button is a direct child of the screen.
        const QRect button(list->viewport()->mapFrom(screen.get(), add->geometry().topLeft()),
                           add->size());
        // The card itself is the item without the room below it.
        const QRect card = item.adjusted(0, 0, 0, -(56 + 16 + 8));
        // The card is the item with its bottom edge raised by 56 + 16 + 8 = 80 pixels: an item 200
        // high leaves a card of 120. The button may overlap those 80 pixels but nothing above
        // them.
        QVERIFY2(!card.intersects(button), qPrintable(QString("card %1,%2 %3x%4, button at %5,%6")
                                                         .arg(card.x()).arg(card.y())
                                                         .arg(card.width()).arg(card.height())
                                                         .arg(button.x()).arg(button.y())));
        // The room is under the last card only.
        const QRect previous = list->visualRect(list->model()->index(last.row() - 1, 0));
        QVERIFY(item.height() > previous.height());
    }

    // The add button floats at the end of the reading direction, also after a switch of
    // language turned the page around.
    void addButtonFollowsADirectionSwitch()
    {
        auto screen = shownScreen(QLocale(QLocale::English));
        screen->resize(408, 640);
        QCoreApplication::processEvents();
        auto *add = screen->findChild<QWidget *>("client-list-add");
        // Left to right, the end of the line is on the right, so the button's centre must be past
        // the middle.
        QVERIFY(add->geometry().center().x() > screen->width() / 2);
        // Changes the direction on the open screen, so the button has to be moved by the change
        // itself and not by a resize.
        screen->setLayoutDirection(Qt::RightToLeft);
        QCoreApplication::processEvents();
        QVERIFY2(add->geometry().center().x() < screen->width() / 2,
                 qPrintable(QString::number(add->x())));
        screen->setLayoutDirection(Qt::LeftToRight);
        QCoreApplication::processEvents();
        // Switching back must work as well, so the position cannot be something worked out just
        // once.
        QVERIFY(add->geometry().center().x() > screen->width() / 2);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // Gives 2 languages x 2 themes x 2 widths = 8 rows, with names such as "fa dark 900".
        for (const char *language : {"en", "fa"}) {
            for (bool dark : {false, true}) {
                for (int width : {340, 900})
                    QTest::addRow("%s %s %d", language, dark ? "dark" : "light", width)
                        << QString(language) << dark << width;
            }
        }
    }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        // Applied before the screen is built, so its widgets start out in the theme under test.
        AppThemeApplier::apply(dark ? ThemeProvider::darkTheme() : ThemeProvider::lightTheme());
        // One name in Arabic script and one in Latin, so each picture shows both scripts whatever
        // the direction of the page.
        m_f->store().addClient("احمد شاه", "0700112233");
        const QString refused = m_f->store().addClient("Mohammad Karim Rahimi", "0799000001");
        m_f->markPhoneCollision(refused);
        // The extra father's name and address make this card fuller than the other, which puts
        // more strain on the narrow 340 width.
        wait(OfflineStore::updateClient(refused, {{"father_name", "Abdul"}, {"address", "Kabul, Karte Se, street 4"}}));
        const QLocale locale = language == "fa" ? QLocale(QLocale::Persian, QLocale::Afghanistan)
                                                : QLocale(QLocale::English);
        auto screen = shownScreen(locale);
        screen->resize(width, 760);
        QCoreApplication::processEvents();
        // Nothing of a card leaves the view.
        const QRect card = screen->listView()->visualRect(screen->listView()->model()->index(0, 0));
        QVERIFY(card.width() <= screen->listView()->viewport()->width());
        // An empty result counts as a failed save. The names differ by row, as in
        // client_list_fa_dark_900, so no picture replaces another.
        QVERIFY(!WidgetTestSupport::saveScreenshot(
                     screen.get(), QString("client_list_%1_%2_%3").arg(language, dark ? "dark" : "light").arg(width))
                     .isEmpty());
        // The theme applies to the whole application and cleanup() resets only the locale, so the
        // light one is put back here.
        AppThemeApplier::apply(ThemeProvider::lightTheme());
    }
};

// Expands to a main() that runs this class, so the file builds into a test program of its own. The
// .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_ClientListScreen)
#include "tst_client_list_screen.moc"
