#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace quarim {

// The window shown while the program loads. Setting a text or the progress lets
// the application handle pending events so the window repaints at once.
class TVeltroSplash : public QWidget {
    Q_OBJECT
public:
    TVeltroSplash();

    QString Text1() const;
    void SetText1(const QString& text);
    QString Text2() const;
    void SetText2(const QString& text);
    QString Text3() const;
    void SetText3(const QString& text);
    int Progress() const;
    void SetProgress(int value);
    QLabel* ProductImage() const { return m_imgProduct; }
    QProgressBar* ProgressBar() const { return m_pbMain; }
    void SetProgressBar(QProgressBar* bar) { m_pbMain = bar; }

private:
    void setText(QLabel* label, const QString& text);

    QLabel* m_image1;
    QLabel* m_lbl1;
    QLabel* m_imgProduct;
    QLabel* m_lbl2;
    QLabel* m_lbl3;
    QProgressBar* m_pbMain;
};

// The splash of this program: texts from its own version resource, "Loading...".
void ShowProgramSplash(TVeltroSplash& splash, const QString& programFile);

} // namespace quarim
