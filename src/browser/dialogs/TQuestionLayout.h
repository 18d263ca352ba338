#pragma once

#include <QList>
#include <QStyle>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QWidget;

// The look the program's questions about a page share: the application's title and icon on a
// caption with only a close button, a message icon at the top left with the texts beside it, under
// them what else the question has, then its buttons; the window as big as that needs.
class TQuestionLayout final
{
public:
    explicit TQuestionLayout(QDialog *dialog);

    // The message icon, a child of the dialog from here on: where it comes among the dialog's
    // children is where the keyboard and a screen reader find it.
    void makeIcon(QStyle::StandardPixmap glyph);
    void layOut(const QList<QWidget *> &texts, const QList<QWidget *> &below, QDialogButtonBox *buttons);

    // Sizes a word-wrapped label for its text: as wide as its longest line, within the bounds, and
    // as high as the text is wrapped at that width. Call after each change of its text.
    static void fitWrapped(QLabel *label, int minWidth, int maxWidth);

private:
    QDialog *m_dialog;
    QLabel *m_icon = nullptr;
};
