/*
 * Asks the user for paper size and orientation and hands the answer to a waiting coroutine. The
 * constructor seeds m_state from the current format and fills the two lists from it; after that,
 * each change in a list is written straight into m_state. choosePageFormat shows the dialog, reads
 * the format from that state and returns it only when the dialog was accepted.
 */
#include "widgets/pdf_page_setup_dialog.h"

#include "widgets/active_locale.h"
#include "widgets/app_button.h"
#include "widgets/dialog_presenter.h"
#include "widgets/start_alignment.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

PdfPageSetupDialog::PdfPageSetupDialog(const QString &localeName, const PdfPageFormat &current,
                                       QWidget *parent)
    : QDialog(parent), m_state(PdfPageSetupState::startingFrom(current))
{
    setObjectName(QStringLiteral("pdf-page-setup"));
    const PdfPageSetupTexts texts = PdfPageSetupTexts::forLanguage(localeName);
    setWindowTitle(texts.title);
    setModal(true);
    // The first two letters decide the direction: "en_US" gives "en" and runs left to right, while
    // "fa_IR" and every other language run right to left.
    const QString language = localeName.left(2).toLower();
    setLayoutDirection(language == QLatin1String("en") ? Qt::LeftToRight : Qt::RightToLeft);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(8);
    auto *title = new QLabel(texts.title, this);
    title->setObjectName(QStringLiteral("pdf-page-setup-title"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setWordWrap(true);
    StartAlignment::apply(title);
    column->addWidget(title);

    auto *paperLabel = new QLabel(texts.paperSize, this);
    StartAlignment::apply(paperLabel);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("pdf-paper-size"));
    m_paper->setLayoutDirection(Qt::LeftToRight); // "A4", "Letter" read left to right
    m_paper->addItems(PdfPageFormat::paperNames());
    // The paper must be one of the listed names, as text that is not in a fixed list leaves the
    // selection where it was.
    m_paper->setCurrentText(m_state.paper);
    m_paper->setMinimumContentsLength(6);
    paperLabel->setBuddy(m_paper);
    column->addWidget(paperLabel);
    column->addWidget(m_paper);
    column->addSpacing(16);

    auto *orientationLabel = new QLabel(texts.orientation, this);
    StartAlignment::apply(orientationLabel);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("pdf-orientation"));
    // The item's data holds the answer, so the handler below does not depend on translated text.
    // Landscape must stay first, because the initial index is 0 for landscape and 1 for portrait.
    m_orientation->addItem(texts.landscape, true);
    m_orientation->addItem(texts.portrait, false);
    m_orientation->setCurrentIndex(m_state.landscape ? 0 : 1);
    m_orientation->setMinimumContentsLength(6);
    orientationLabel->setBuddy(m_orientation);
    column->addWidget(orientationLabel);
    column->addWidget(m_orientation);

    // Connected after the initial selection, so filling the lists does not write to the state. The
    // index is -1 when nothing is selected, and the last choice is then kept.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_state.paper = m_paper->itemText(index);
    });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_state.landscape = m_orientation->itemData(index).toBool();
    });

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *cancel = new AppButton(texts.cancel, [this] { reject(); }, AppButtonVariant::tertiary);
    cancel->setObjectName(QStringLiteral("pdf-page-setup-cancel"));
    auto *create = new AppButton(texts.create, [this] { accept(); }, AppButtonVariant::primary);
    create->setObjectName(QStringLiteral("pdf-page-setup-create"));
    actions->addWidget(cancel);
    actions->addWidget(create);
    column->addSpacing(8);
    column->addLayout(actions);
    setMinimumWidth(std::min(360, 280));
    resize(360, sizeHint().height());
}

QCoro::Task<std::optional<PdfPageFormat>>
PdfPageSetupDialog::choosePageFormat(QWidget *screen, PdfPageFormat current,
                                     bool allowMobileOrientationSelection)
{
    Q_UNUSED(allowMobileOrientationSelection)
    QPointer<QWidget> guard(screen);
    // A screen that is gone or hidden gives the same empty answer as a cancelled dialog, so
    // callers need a single test.
    if (!guard || !guard->isVisible())
        co_return std::nullopt;
    auto *dialog = new PdfPageSetupDialog(activeLocaleName(screen), current, screen->window());
    // Lives in the coroutine's frame, so the callback's reference to it stays valid while the
    // await is suspended. The format is copied out in the callback because the dialog may be gone
    // once the await ends.
    std::optional<PdfPageFormat> chosen;
    auto presented =
        presentAndDispose(dialog, [&chosen, dialog] { chosen = dialog->state().chosenFormat(); });
    if (co_await presented != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}
