// The pages behind the tabs other than the journal's: made right after the window's
// first picture, or sooner when something needs one, so the window shows sooner.
#include "link/shell/widgets/tform_vumo.h"

#include "link/channel/telegramfiles.h"
#include "link/shell/editor/queuelist.h"
#include "link/shell/widgets/editorpage.h"
#include "link/shell/widgets/queuepage.h"
#include "link/shell/widgets/searchpage.h"
#include "link/shell/widgets/tapeforms.h"
#include "link/shell/widgets/telegramlistpage.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>

namespace vorlink {

void TForm_Vumo::putInTab(int index, QWidget* page)
{
    // The placeholder goes, the page takes its place, title and visibility.
    QWidget* placeholder = m_pages->widget(index);
    const bool visible = m_pages->isTabVisible(index);
    m_pages->insertTab(index, page, m_pages->tabText(index));
    m_pages->removeTab(index + 1);
    m_pages->setTabVisible(index, visible);
    delete placeholder;
}

void TForm_Vumo::buildPages()
{
    // Once; a page that asks for the pages while it is made gets none.
    if (m_pagesMade)
        return;
    m_pagesMade = true;
    // The list pages read the running settings, so they follow the engine. Each
    // page is made in the tab widget, so its texts are laid out once, in the
    // window's font, not again when it is added.
    const ConfirmFormSource confirmSource = [this]() -> TForm_ConfirmSendTlg& { return confirmForm(); };
    m_sentPage = new TelegramListPage(TelegramListPage::Kind::Sent, *m_engine, confirmSource, m_pages);
    m_receivedPage = new TelegramListPage(TelegramListPage::Kind::Received, *m_engine, confirmSource, m_pages);
    m_searchPage = new SearchPage(
        *m_engine, [this] { m_pages->setCurrentWidget(m_editorPage); }, m_pages);
    m_editorPage = new EditorPage(*m_engine, confirmSource, m_pages);
    m_queuePage = new QueuePage(
        *m_engine,
        [this](bool shown) {
            // Setting it even unchanged lays the pages out and repaints them all.
            const int index = m_pages->indexOf(m_queuePage);
            if (m_pages->isTabVisible(index) != shown)
                m_pages->setTabVisible(index, shown);
        },
        [this](const QString& text) { m_editorPage->SetEditorText(text); }, m_pages);
    {
        // The tab the operator is on stays, though its placeholder goes.
        const int current = m_pages->currentIndex();
        const QSignalBlocker quiet(m_pages);
        putInTab(kQueuePageIndex, m_queuePage);
        putInTab(kSentPageIndex, m_sentPage);
        putInTab(kSentPageIndex + 1, m_receivedPage);
        putInTab(kSentPageIndex + 2, m_searchPage);
        putInTab(kSentPageIndex + 3, m_editorPage);
        m_pages->setCurrentIndex(current);
    }
    m_editorPage->SetHooks(EditorPageHooks{
        [this] { m_pages->setCurrentWidget(m_editorPage); },
        [this] { showJournalPage(); },
        [this] { m_queuePage->RefreshQueueList(); },
        [this] { TntButton_AutoKSSClick(); },
        [this] { return ReadTape(); },
        [this](const QByteArray& text) { PunchOem(text); },
        [this](const QString& text) { PunchWide(text); },
        [this]() -> std::optional<bool> {
            const auto choice = tapeSelectForm().Ask();
            return choice ? std::optional<bool>(*choice == TForm_PerforatorUseSelect::Choice::Read) : std::nullopt;
        },
    });
    // What the window was told before its pages were there.
    if (m_settingsShown)
        m_editorPage->ApplySettings(*m_settingsShown);
    m_settingsShown.reset();
    m_receivedPage->PunchButton()->setVisible(m_perforatorButtonsShown);
    m_editorPage->SetPerforatorButtonVisible(m_perforatorButtonsShown);
    if (m_lists)
        attachLists();
}

void TForm_Vumo::AttachLists(TelegramLists& lists)
{
    m_lists = &lists;
    if (m_queuePage) {
        attachLists();
        return;
    }
    // What the queue's page would show of itself: its tab while telegrams wait.
    m_pages->setTabVisible(kQueuePageIndex, !QueueFileNames(TelegramFiles::FolderPath(m_engine->config().pathOut)).isEmpty());
}

void TForm_Vumo::attachLists()
{
    m_lists->Attach(m_sentPage, m_receivedPage);
    m_lists->AttachQueue(m_queuePage);
    // An empty queue leaves its tab as it is: the files may have gone meanwhile.
    m_pages->setTabVisible(kQueuePageIndex, m_queuePage->List()->topLevelItemCount() > 0);
}

QueuePage* TForm_Vumo::queuePage()
{
    buildPages();
    return m_queuePage;
}

TelegramListPage* TForm_Vumo::sentPage()
{
    buildPages();
    return m_sentPage;
}

TelegramListPage* TForm_Vumo::receivedPage()
{
    buildPages();
    return m_receivedPage;
}

SearchPage* TForm_Vumo::searchPage()
{
    buildPages();
    return m_searchPage;
}

EditorPage* TForm_Vumo::editorPage()
{
    buildPages();
    return m_editorPage;
}

} // namespace vorlink
