// "Select Window": every document window by its title, for the Window menu's
// "More Windows..." when there are more windows than the menu lists.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

class CWindowChooserDlg final : public QDialog {
    Q_OBJECT

public:
    CWindowChooserDlg(const QStringList& titles, int current, QWidget* parent = nullptr);

    // The row chosen, or -1.
    int Chosen() const;
    QListWidget& List() const { return *m_pList; }

private:
    QListWidget* m_pList;
};
