#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QWebEngineFindTextResult;
class QWebEngineView;

// Find in page (Ctrl+F): a small bar over the top right of the page. Enter finds the next
// match, Shift+Enter the previous, Escape closes it and clears the highlight.
class TFindBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFindBar)

public:
    explicit TFindBar(QWebEngineView *view);

    void open();
    void find(bool backward);
    void dismiss();

    QLineEdit *Edit_Find() const { return m_edit; }
    QLabel *Label_Matches() const { return m_matches; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void showResult(const QWebEngineFindTextResult &result);

    QWebEngineView *m_view = nullptr;
    QLineEdit *m_edit = nullptr;
    QLabel *m_matches = nullptr;
};
