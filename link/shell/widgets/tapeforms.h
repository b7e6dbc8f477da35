#pragma once

#include <QByteArray>
#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vorlink {

class PerforatorThread;
class TProtocol;

// "Ввод с перфоленты": reads a tape into a text the operator trims and accepts.
class TForm_PerforatorIn : public QDialog {
public:
    TForm_PerforatorIn(PerforatorThread& perforator, TProtocol& journal, QWidget* parent = nullptr);

    // Opens the dialog for a new reading (the caller then runs it modally).
    void Prepare();
    // The text read (code page 866 with markers) after "Принять"; nothing when closed.
    std::optional<QByteArray> Run();
    const QByteArray& ReadText() const { return m_readText; }

    // The perforator thread's reports, forwarded while the dialog is shown.
    void UpdatePortState();
    void AppendReadText(const QByteArray& text);
    void OnTapeEnd();

    QPushButton* StartButton() const { return m_start; }
    QPushButton* StopButton() const { return m_stop; }
    QPushButton* AcceptButton() const { return m_accept; }
    QPushButton* DeleteFirstButton() const { return m_deleteFirst; }
    QPushButton* DeleteEndButton() const { return m_deleteEnd; }
    QPlainTextEdit* Memo() const { return m_memo; }

protected:
    void done(int result) override;

private:
    void StartClick();
    void StopClick();
    void DeleteFirstClick();
    void DeleteEndClick();
    void RefreshButtons();
    void stopped();

    PerforatorThread& m_perforator;
    TProtocol& m_journal;
    QByteArray m_readText;
    QPlainTextEdit* m_memo;
    QPushButton* m_start;
    QPushButton* m_stop;
    QPushButton* m_deleteFirst;
    QPushButton* m_deleteEnd;
    QPushButton* m_accept;
};

// "Вывод на перфоленту": punches a text with a progress bar; non-modal, on top.
class TForm_PerforatorOut : public QDialog {
public:
    static constexpr int kLeaderProgress = 50;

    TForm_PerforatorOut(PerforatorThread& perforator, TProtocol& journal, QWidget* parent = nullptr);

    void ShowOem(const QByteArray& text);
    void ShowWide(const QString& text);
    // The perforator thread's reports, forwarded while the dialog is shown.
    void UpdatePortState();
    void UpdateProgress();

    const QByteArray& PunchText() const { return m_punchText; }
    bool Running() const { return m_running; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* StopButton() const { return m_stop; }
    QPlainTextEdit* Memo() const { return m_memo; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void StartClick();
    void StopClick();
    void FeedClick(int characters);
    void CloseClick();
    void open(const QByteArray& text, const QString& shown);
    void enableFeeds();

    PerforatorThread& m_perforator;
    TProtocol& m_journal;
    QByteArray m_punchText;
    bool m_running = false;
    bool m_holding = false;
    QPlainTextEdit* m_memo;
    QProgressBar* m_progress;
    QPushButton* m_start;
    QPushButton* m_stop;
    QPushButton* m_feed;
    QPushButton* m_feed10;
};

// "Перфоратор": read a tape or punch one.
class TForm_PerforatorUseSelect : public QDialog {
public:
    enum class Choice { Read, Punch };
    explicit TForm_PerforatorUseSelect(QWidget* parent = nullptr);
    // Nothing when cancelled; without a display reading is chosen.
    std::optional<Choice> Ask();

private:
    bool m_readChosen = true;
};

} // namespace vorlink
